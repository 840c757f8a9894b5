// How long a full flash takes on a line paced at 115 200 baud, beside the
// least it could take: every byte's line time both ways, plus the waits the
// job and the bootloader impose.

#include <gtest/gtest.h>

#include <cstdio>

#include "firmware/firmware_image.h"
#include "firmware/firmware_job.h"
#include "firmware/isp_session.h"
#include "recording_connector.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::firmware {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr double BYTES_PER_SECOND = 115200.0 / 10;  // 8N1
// Into the bootloader, back to the application, then the wait for no answer
// to the question that tells the application started.
constexpr auto RESET_WAITS = 20ms + 120ms + START_CHECK_WAIT;
constexpr auto ERASE_WAIT = 8 * sim::ISP_SECTOR_ERASE_DELAY;
constexpr double ALLOWED_OVER_FLOOR = 0.05;

struct Measured {
    Seconds taken;
    Seconds floor;
    Seconds compares;  // the compares' own share of the floor
};

// The built-in image, written and compared unit by unit.
Measured measure(serial::Clock& clock) {
    auto board = std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory());
    testing::Traffic traffic;
    const auto connector =
        testing::recording(sim::simulated_connector(board, clock, /*paced=*/true), traffic);
    const auto image = check_image(firmware_image_text());
    EXPECT_TRUE(image);
    const auto start = clock.now();
    const Status status = write_image(connector, sim::SIMULATED_PORT_NAME, nullptr, *image);
    const auto taken = clock.now() - start;
    EXPECT_TRUE(status) << (status ? "" : status.error());
    EXPECT_EQ(board->running(), sim::Program::Application);

    const double wire_bytes = static_cast<double>(traffic.written.size() + traffic.read_bytes);
    const Seconds floor = Seconds(wire_bytes / BYTES_PER_SECOND) + RESET_WAITS + ERASE_WAIT;
    // Each compare: its command and CR sent, echoed, and answered "0" CR LF.
    double compare_bytes = 0;
    for (const std::string& line : traffic.written_lines()) {
        if (line.starts_with("M "))
            compare_bytes += 2.0 * static_cast<double>(line.size() + 1) + 3;
    }
    const Seconds compares(compare_bytes / BYTES_PER_SECOND);
    std::printf(
        "full flash: %.3f s for a floor of %.3f s, %.3f s of it the compares (%zu bytes sent, "
        "%zu received, %.1f %% over)\n",
        Seconds(taken).count(), floor.count(), compares.count(), traffic.written.size(),
        traffic.read_bytes, 100.0 * (Seconds(taken).count() / floor.count() - 1.0));
    return {Seconds(taken), floor, compares};
}

TEST(FlashTiming, FullFlashStaysNearTheLineFloor) {
    serial::ManualClock clock;
    const Measured m = measure(clock);
    EXPECT_LE(m.taken.count(), m.floor.count() * (1 + ALLOWED_OVER_FLOOR));
    EXPECT_GE(m.taken.count(), m.floor.count() * 0.999) << "the floor is a floor";
}

// The compares must cost no more than a few dozen bytes a unit: the flash
// with them stays near the floor of the same flash without their bytes.
TEST(FlashTiming, ComparesStayNearTheUncomparedFloor) {
    serial::ManualClock clock;
    const Measured m = measure(clock);
    ASSERT_GT(m.compares.count(), 0.0) << "every unit is compared";
    const Seconds uncompared_floor = m.floor - m.compares;
    std::printf("compared flash: %.3f s, %.3f times the uncompared floor of %.3f s\n",
                m.taken.count(), m.taken.count() / uncompared_floor.count(),
                uncompared_floor.count());
    EXPECT_LE(m.taken.count(), uncompared_floor.count() * (1 + ALLOWED_OVER_FLOOR));
}

// The same on the real clock; run by hand (--gtest_also_run_disabled_tests),
// since a loaded machine makes any real-time bound flaky.
TEST(FlashTiming, DISABLED_FullFlashOnTheRealClock) {
    const Measured m = measure(serial::steady_clock());
    EXPECT_LE(m.taken.count(), m.floor.count() * (1 + ALLOWED_OVER_FLOOR));
}

}  // namespace
}  // namespace tovexa::firmware
