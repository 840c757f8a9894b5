#include "firmware/isp_session.h"

#include <gtest/gtest.h>

#include "firmware/firmware_image.h"
#include "recording_connector.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::firmware {
namespace {

using namespace std::chrono_literals;
using Progress = std::vector<std::pair<unsigned, unsigned>>;

// A simulated board whose ROM bootloader has the given faults, reached
// through the simulated port with a test clock.
struct Bench {
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board;
    testing::Traffic traffic;
    serial::Connector connector;
    Progress progress;

    explicit Bench(sim::IspFaults faults = {})
        : board(std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory(faults))),
          connector(testing::recording(sim::simulated_connector(board, clock, /*paced=*/false),
                                       traffic)) {}

    Status flash(const std::string& port = sim::SIMULATED_PORT_NAME) {
        return run_firmware_job(connector, port, record_progress());
    }
    Status flash_blocks(std::vector<FlashBlock> blocks) {
        return run_firmware_job(connector, sim::SIMULATED_PORT_NAME, record_progress(),
                                [blocks] { return blocks; });
    }
    ProgressSink record_progress() {
        return [this](unsigned done, unsigned total) { progress.emplace_back(done, total); };
    }
    // The link was closed if the port can be taken again.
    bool port_free() {
        if (!board->acquire_port())
            return false;
        board->release_port();
        return true;
    }
    std::vector<std::string> lines_starting(char letter) const {
        std::vector<std::string> out;
        for (const auto& line : traffic.written_lines()) {
            if (!line.empty() && line.front() == letter)
                out.push_back(line);
        }
        return out;
    }
};

sim::Bytes expected_flash() {
    FlashImage image = parse_intel_hex(firmware_image_text());
    fill_vector_checksum(image);
    return sim::Bytes(image.begin(), image.begin() + sim::SIM_FLASH_SIZE);
}

TEST(FirmwareJob, FlashesTheImageHighestUnitFirstAndRestartsTheApplication) {
    Bench bench;
    // Something else in flash first: only an erase before programming gives
    // back exactly the image.
    bench.board->edit_flash(
        [](sim::Bytes& flash) { std::fill_n(flash.begin() + 4000, 300, 0x0F); });

    const Status status = bench.flash();

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(bench.lines_starting('C'),
              (std::vector<std::string>{
                  "C 8192 268435968 1024", "C 7168 268435968 1024", "C 6144 268435968 1024",
                  "C 5120 268435968 1024", "C 4096 268435968 1024", "C 3072 268435968 1024",
                  "C 2048 268435968 1024", "C 1024 268435968 1024", "C 0 268435968 1024"}));
    Progress expected_progress;
    for (unsigned k = 1; k <= 9; ++k)
        expected_progress.emplace_back(k, 9);
    EXPECT_EQ(bench.progress, expected_progress);
    EXPECT_TRUE(bench.board->flash() == expected_flash());
    EXPECT_EQ(bench.board->running(), sim::Program::Application);
    EXPECT_TRUE(bench.port_free());
}

TEST(FirmwareJob, SpeaksTheHandshakeAndOrderOfCommands) {
    Bench bench;
    ASSERT_TRUE(bench.flash());
    const auto lines = bench.traffic.written_lines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
              (std::vector<std::string>{"?Synchronized", "12000", "J", "U 23130 ", "P 0 7", "E 0 7",
                                        "U 23130 ", "P 0 7"}));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 10),
              (std::vector<std::string>{"A 0", "W 268435968 512"}));
}

TEST(FirmwareJob, AnEmptyBlockListErasesAndRestartsWithoutProgress) {
    Bench bench;
    const Status status = bench.flash_blocks({});
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(bench.progress.empty());
    const auto lines = bench.traffic.written_lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"U 23130 ", "P 0 7", "E 0 7", "U 23130 "}));
    EXPECT_TRUE(bench.board->flash() == sim::Bytes(sim::SIM_FLASH_SIZE, 0xFF));
    // An erased part has no valid vector table: the ROM stays in its bootloader.
    EXPECT_EQ(bench.board->running(), sim::Program::Bootloader);
}

struct FailureCase {
    const char* why;
    sim::IspFaults faults;
    std::string error;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.why; }
};

sim::IspFaults silent() {
    sim::IspFaults f;
    f.silent = true;
    return f;
}
sim::IspFaults identification(std::int32_t code) {
    sim::IspFaults f;
    f.identification_code = code;
    return f;
}
sim::IspFaults answering(char letter, std::string reply) {
    sim::IspFaults f;
    f.command_answer = sim::IspFaults::CommandAnswer{letter, std::move(reply)};
    return f;
}
sim::IspFaults data_answer(std::string reply) {
    sim::IspFaults f;
    f.data_block_reply = std::move(reply);
    return f;
}
sim::IspFaults autobaud_answer(std::string reply) {
    sim::IspFaults f;
    f.autobaud_reply = std::move(reply);
    return f;
}

class FailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTable, EndsTheJobWithItsTextAndWithoutRestart) {
    Bench bench(GetParam().faults);
    const Status status = bench.flash();
    ASSERT_FALSE(status) << GetParam().why;
    EXPECT_EQ(status.error(), GetParam().error);
    EXPECT_NE(bench.board->running(), sim::Program::Application) << "no restart after a failure";
    EXPECT_TRUE(bench.port_free()) << "the link is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTable,
    ::testing::Values(
        FailureCase{"nothing answers the question mark", silent(), "timeout ISP: aucune réponse"},
        FailureCase{"three lines without Synchronized", autobaud_answer("Bonjour\r\n\r\nERR\r\n"),
                    "réponse attendue contenant 'Synchronized' non reçue"},
        FailureCase{"identification refused: both lines shown", identification(1),
                    "appareil non identifié (réponse '1\r624955435') — programmation annulée"},
        FailureCase{"a refused prepare", answering('P', "9"), "commande 'P 0 7' refusée (code 9)"},
        FailureCase{"a refused unlock", answering('U', "16"),
                    "commande 'U 23130' refusée (code 16)"},
        FailureCase{"a refused copy", answering('C', "3"),
                    "commande 'C 8192 268435968 1024' refusée (code 3)"},
        FailureCase{"an erase answered with a word", answering('E', "BUSY"),
                    "réponse ISP non numérique: 'BUSY'"},
        FailureCase{"a data block asked again", data_answer("RESEND"),
                    "bloc de données refusé: réponse 'RESEND'"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FirmwareJob, SilenceEndsTheJobAfterOneTimeOut) {
    Bench bench(silent());
    ASSERT_FALSE(bench.flash());
    EXPECT_EQ(bench.clock.elapsed(), 20ms + serial::DEFAULT_TIMEOUT);
}

TEST(FirmwareJob, AMissingPortFailsToOpen) {
    Bench bench;
    const Status status = bench.flash("/dev/cu.nothing");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "ouverture /dev/cu.nothing échouée: No such file or directory");
    EXPECT_EQ(bench.board->running(), sim::Program::Application) << "the board was not touched";
}

TEST(FirmwareJob, APortHeldElsewhereFailsToOpen) {
    Bench bench;
    ASSERT_TRUE(bench.board->acquire_port());
    const Status status = bench.flash();
    bench.board->release_port();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), std::string("ouverture ") + sim::SIMULATED_PORT_NAME +
                                  " échouée: Device or resource busy");
}

}  // namespace
}  // namespace tovexa::firmware
