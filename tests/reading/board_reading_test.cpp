#include "app/board_reading.h"

#include <gtest/gtest.h>

#include <iostream>

#include "board/frame.h"
#include "firmware/firmware_job.h"
#include "scratch_dir.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::app {
namespace {

using namespace std::chrono_literals;

const std::string PORT = sim::SIMULATED_PORT_NAME;

// Bytes cross the simulated line at their real rate; the clock's waits cost
// nothing, and it counts what the owner would wait.
struct Reading {
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board;
    serial::Connector connector;

    explicit Reading(std::string store = {}, sim::IspFaults faults = {})
        : board(std::make_shared<sim::SimulatedBoard>(std::move(store),
                                                      sim::isp_bootloader_factory(faults))),
          connector(sim::simulated_connector(board, clock, /*paced=*/true)) {}

    std::size_t info_requests() const {
        std::size_t count = 0;
        for (const auto& request : board->received())
            count += request.code == board::CMD_INFO;
        return count;
    }
};

void erase(sim::SimulatedBoard& board) {
    board.edit_flash([](sim::Bytes& flash) { std::fill(flash.begin(), flash.end(), 0xFF); });
}

TEST(BoardReading, ABoardLeftInItsBootloaderIsToldWithinSixSeconds) {
    Reading reading;
    erase(*reading.board);
    const auto info = read_board(reading.connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(),
              "Le bruiteur attend son firmware (programmation interrompue ?) — programmez-le : "
              "tovexa flash");
    EXPECT_TRUE(is_awaiting_firmware(info.error()));
    // One attempt and the probe: five attempts would take twice as long.
    EXPECT_LE(reading.clock.elapsed(), 6s);
    std::cout << "told after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(reading.clock.elapsed())
                     .count()
              << " ms of the test clock\n";
}

// A format reads the board first, with the reading's short time-out: a
// board in its bootloader is named as fast as a reading names it, before
// any format request waits its 30 s for an answer.
TEST(BoardReading, AFormatOfABoardLeftInItsBootloaderSaysWhyWithinSixSeconds) {
    Reading reading;
    erase(*reading.board);
    const auto formatted = format_board(reading.connector, PORT);
    ASSERT_FALSE(formatted);
    EXPECT_TRUE(is_awaiting_firmware(formatted.error())) << formatted.error();
    EXPECT_LE(reading.clock.elapsed(), 6s);
}

// Silent in its application, the board is not one awaiting its firmware:
// the reading goes on and ends with its own text.
TEST(BoardReading, ASilentApplicationKeepsTheReadingsOwnFailure) {
    Reading reading;
    reading.board->set_faults({.silence = sim::ALWAYS});
    const auto info = read_board(reading.connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), board::TEXT_NO_FRAME);
    EXPECT_FALSE(is_awaiting_firmware(info.error()));
    EXPECT_EQ(reading.info_requests(), 5u);
    EXPECT_EQ(reading.board->running(), sim::Program::Application);
}

TEST(BoardReading, AWorkingBoardIsReadWithoutAsking) {
    Reading reading;
    const auto info = read_board(reading.connector, PORT);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->serial, "KXV-A4611C98");
}

// A flash cut off halfway, saved as it went: the next run, another process
// with its own board loaded from the same file, finds the board in its
// bootloader and says so.
TEST(BoardReading, AFlashCutOffHalfwayIsRecognisedByTheNextRun) {
    const testing::ScratchDir scratch("tovexa-reading");
    const std::string store = scratch / "board.state";
    {
        sim::IspFaults faults;
        faults.corrupt_copy_at = 5000;  // the fifth of nine units, from the top
        Reading first(store, faults);
        auto image = firmware::load_image(std::nullopt);
        ASSERT_TRUE(image) << image.error();
        unsigned written = 0;
        const Status flashed =
            firmware::write_image(first.connector, PORT,
                                  [&written](unsigned done, unsigned) { written = done; },
                                  image->checked);
        ASSERT_FALSE(flashed);
        EXPECT_EQ(written, 4u);
    }
    Reading next(store);
    const auto info = read_board(next.connector, PORT);
    ASSERT_FALSE(info);
    EXPECT_TRUE(is_awaiting_firmware(info.error())) << info.error();
    EXPECT_NE(next.board->flash(), sim::Bytes(sim::SIM_FLASH_SIZE, 0xFF)) << "half-written";
}

// Before any restart, the part that another run left without code already
// runs its bootloader.
TEST(BoardReading, AStateWithoutValidCodeLoadsIntoTheBootloader) {
    const testing::ScratchDir scratch("tovexa-reading");
    const std::string store = scratch / "board.state";
    {
        sim::SimulatedBoard saved(store);
        erase(saved);
    }
    Reading next(store);
    ASSERT_TRUE(next.board->acquire_port());
    EXPECT_EQ(next.board->running(), sim::Program::Bootloader);
    next.board->release_port();
}

// The remedy is run as printed: a port the shell would split or expand is
// quoted.
TEST(FlashRemedy, NamesThePortOnlyWhenAskedAndQuotesItForTheShell) {
    EXPECT_EQ(flash_remedy("/dev/ttyUSB0", false), "tovexa flash");
    EXPECT_EQ(flash_remedy("/dev/ttyUSB0", true), "tovexa flash --port /dev/ttyUSB0");
    EXPECT_EQ(flash_remedy("/dev/serial/by-id/usb-wch.cn_TOVEX-if00", true),
              "tovexa flash --port /dev/serial/by-id/usb-wch.cn_TOVEX-if00");
    EXPECT_EQ(flash_remedy("/tmp/mon port", true), "tovexa flash --port '/tmp/mon port'");
    EXPECT_EQ(flash_remedy("/tmp/l'port$", true), "tovexa flash --port '/tmp/l'\\''port$'");
    EXPECT_TRUE(is_awaiting_firmware(awaits_firmware_text(flash_remedy("/dev/x", true))));
}

}  // namespace
}  // namespace tovexa::app
