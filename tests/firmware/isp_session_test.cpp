#include "firmware/firmware_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "firmware/firmware_image.h"
#include "firmware/isp_commands.h"
#include "firmware/isp_session.h"
#include "firmware_files.h"
#include "recording_connector.h"
#include "scratch_dir.h"
#include "scripted_device.h"
#include "serial/port_hints.h"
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
    std::vector<std::string> notices;

    explicit Bench(sim::IspFaults faults = {})
        : board(std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory(faults))),
          connector(testing::recording(sim::simulated_connector(board, clock, /*paced=*/false),
                                       traffic)) {}

    Status flash(const std::string& port = sim::SIMULATED_PORT_NAME) {
        return run_firmware_job(connector, port, record_progress());
    }
    Status flash_file(const std::string& path, const std::string& port = sim::SIMULATED_PORT_NAME) {
        return run_firmware_job(connector, port, record_progress(), path,
                                [this](const std::string& text) { notices.push_back(text); });
    }
    Status flash_blocks(std::vector<FlashBlock> blocks) {
        return write_image(connector, sim::SIMULATED_PORT_NAME, record_progress(),
                           CheckedImage{std::move(blocks)});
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
    // Restarts the part as a power cycle would; tells what it starts.
    sim::Program restart() {
        auto link = serial::open_link(connector, sim::SIMULATED_PORT_NAME, serial::ISP_BAUD);
        EXPECT_TRUE(link && serial::reset_to_application(*link));
        return board->running();
    }
    // Commands by their letter and space: a UU data line may start with it too.
    std::vector<std::string> commands(char letter) const {
        std::vector<std::string> out;
        for (const auto& line : traffic.written_lines()) {
            if (line.size() > 1 && line[0] == letter && line[1] == ' ')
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
    EXPECT_EQ(bench.commands('C'),
              (std::vector<std::string>{
                  "C 8192 268435968 1024", "C 7168 268435968 1024", "C 6144 268435968 1024",
                  "C 5120 268435968 1024", "C 4096 268435968 1024", "C 3072 268435968 1024",
                  "C 2048 268435968 1024", "C 1024 268435968 1024", "C 0 268435968 1024"}));
    Progress expected_progress;
    for (unsigned k = 1; k <= 9; ++k)
        expected_progress.emplace_back(k, 9);
    EXPECT_EQ(bench.progress, expected_progress);
    // Each unit compared once copied; the first 512 bytes are the boot ROM's.
    EXPECT_EQ(bench.commands('M'),
              (std::vector<std::string>{
                  "M 8192 268435968 1024", "M 7168 268435968 1024", "M 6144 268435968 1024",
                  "M 5120 268435968 1024", "M 4096 268435968 1024", "M 3072 268435968 1024",
                  "M 2048 268435968 1024", "M 1024 268435968 1024", "M 512 268436480 512"}));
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
    // Nothing runs on an erased part: the restart finds its bootloader.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), TEXT_LEFT_IN_BOOTLOADER);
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
                    "appareil non identifié (réponse '1 / 624955435') — programmation annulée"},
        // Quoted replies are the line's noise too: no escape sequence may
        // reach the terminal, nor a carriage return that hides the start.
        FailureCase{"an identification in control characters",
                    answering('J', "\x1b[31m1\r\n\a624955435"),
                    "appareil non identifié (réponse '\\u{1b}[31m1 / \\u{7}624955435') — "
                    "programmation annulée"},
        FailureCase{"a refused prepare", answering('P', "9"), "commande 'P 0 7' refusée (code 9)"},
        FailureCase{"a refused unlock", answering('U', "16"),
                    "commande 'U 23130' refusée (code 16)"},
        FailureCase{"a refused copy", answering('C', "3"),
                    "commande 'C 8192 268435968 1024' refusée (code 3)"},
        FailureCase{"an erase answered with a word", answering('E', "BUSY"),
                    "réponse ISP non numérique: 'BUSY'"},
        FailureCase{"a data block asked again", data_answer("RESEND"),
                    "bloc de données refusé: réponse 'RESEND'"},
        FailureCase{"an erase answered with an escape sequence", answering('E', "\x1b[2JBUSY"),
                    "réponse ISP non numérique: '\\u{1b}[2JBUSY'"},
        FailureCase{"a data block answered with a backspace", data_answer("OK\bNO"),
                    "bloc de données refusé: réponse 'OK\\u{8}NO'"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FirmwareJob, SilenceEndsTheJobAfterOneTimeOut) {
    Bench bench(silent());
    ASSERT_FALSE(bench.flash());
    EXPECT_EQ(bench.clock.elapsed(), 20ms + serial::DEFAULT_TIMEOUT);
}

// A bootloader that echoes the identification command for ever, each echo
// within the time-out of the last.
TEST(FirmwareJob, AnIdentificationThatNeverEndsStopsAtItsDeadline) {
    const testing::AlarmGuard guard(10);
    serial::ManualClock clock;
    testing::ScriptedState state;
    state.feed("Synchronized\r\nOK\r\nOK\r\n");
    state.babble = std::string(IDENTIFY_ECHO) + "\r\n";
    state.babble_every = 1ms;
    const Status status =
        write_image(testing::scripted_connector(state, clock), "/dev/x", {}, CheckedImage{});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), serial::ENDLESS_REPLY_TEXT);
    EXPECT_LE(clock.elapsed(),
              20ms + serial::DEFAULT_TIMEOUT + serial::REPLY_ALLOWANCE + state.babble_every);
}

TEST(FirmwareJob, AMissingPortFailsToOpen) {
    Bench bench;
    const testing::TempFile image(testing::two_unit_image());
    const Status status = bench.flash_file(image.path(), "/dev/cu.nothing");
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

struct CorruptionCase {
    const char* why;
    std::uint32_t corrupt_at;
    friend void PrintTo(const CorruptionCase& c, std::ostream* os) { *os << c.why; }
};

class CorruptionTable : public ::testing::TestWithParam<CorruptionCase> {};

TEST_P(CorruptionTable, EndsTheJobAndLeavesThePartInItsBootloader) {
    sim::IspFaults faults;
    faults.corrupt_copy_at = GetParam().corrupt_at;
    Bench bench(faults);
    const Status status = bench.flash();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "vérification échouée : la mémoire flash diffère à l'adresse " +
                                  std::to_string(GetParam().corrupt_at) +
                                  " — relancez la programmation");
    EXPECT_NE(bench.board->running(), sim::Program::Application);
    EXPECT_TRUE(bench.port_free());
    EXPECT_EQ(bench.restart(), sim::Program::Bootloader) << "no valid vector table after a failure";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptionTable,
    ::testing::Values(CorruptionCase{"a unit above 0: the unit at 0 is never written", 5000},
                      CorruptionCase{
                          "the unit at 0 past the ROM shadow: its sector is erased again", 700}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The first 512 bytes are the boot ROM's while the bootloader runs, so no
// compare sees them: a copy that spoils the vector table there passes every
// unit, and only the restart tells, the part staying in its bootloader.
TEST(FirmwareJob, AVectorTableSpoiltBehindTheRomIsNoSuccess) {
    for (const std::uint32_t spoilt : {0u, 4u, 0x1Cu}) {
        sim::IspFaults faults;
        faults.corrupt_copy_at = spoilt;
        Bench bench(faults);
        const Status status = bench.flash();
        ASSERT_FALSE(status) << "byte " << spoilt;
        EXPECT_EQ(status.error(), TEXT_LEFT_IN_BOOTLOADER);
        EXPECT_EQ(bench.progress.size(), 9u) << "every unit compared";
        EXPECT_TRUE(bench.port_free());
        EXPECT_EQ(bench.restart(), sim::Program::Bootloader);
    }
}

struct HangupCase {
    char letter;
    int nth;
    friend void PrintTo(const HangupCase& c, std::ostream* os) {
        *os << "'" << c.letter << "' #" << c.nth;
    }
};

class HangupTable : public ::testing::TestWithParam<HangupCase> {};

// The cable pulled as the bootloader takes any of its commands: the job
// ends at once with the port's failure, never with a success, and does not
// wait out a time-out.
TEST_P(HangupTable, EndsTheJobWithThePortsFailure) {
    sim::IspFaults faults;
    faults.hangup_at = GetParam().letter;
    faults.hangup_count = GetParam().nth;
    Bench bench(faults);
    const Status status = bench.flash();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), serial::port_failure_text(EIO, {}));
    EXPECT_LT(bench.progress.size(), 9u);
    EXPECT_LE(bench.clock.elapsed(), 2s) << "nothing waited for past the pull";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HangupTable,
    ::testing::Values(HangupCase{'?', 1}, HangupCase{'J', 1}, HangupCase{'U', 1},
                      HangupCase{'U', 2}, HangupCase{'P', 1}, HangupCase{'E', 1},
                      HangupCase{'A', 1}, HangupCase{'W', 1}, HangupCase{sim::HANGUP_AT_DATA, 1},
                      HangupCase{'C', 1}, HangupCase{'M', 1}, HangupCase{'C', 9},
                      HangupCase{'M', 9}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class RefusedImageTable : public ::testing::TestWithParam<testing::RefusedImage> {};

TEST_P(RefusedImageTable, IsRefusedBeforeAnyByteReachesThePort) {
    Bench bench;
    const testing::TempFile image(GetParam().text);
    const Status status = bench.flash_file(image.path());
    ASSERT_FALSE(status) << GetParam().why;
    EXPECT_EQ(status.error(), GetParam().error);
    EXPECT_EQ(bench.traffic.written, "");
    EXPECT_EQ(bench.board->running(), sim::Program::Application) << "the board was not restarted";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedImageTable, ::testing::ValuesIn(testing::refused_images()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The stack grows down from its initial pointer: the top of the part's 8 KiB
// of RAM (0x10000000 to 0x10002000) is a valid one, as is any word-aligned
// address above the RAM's start.
TEST(ImageCheck, TakesAStackPointerUpToTheTopOfTheRam) {
    for (const std::uint32_t stack : {0x10000004u, 0x10001FF0u, 0x10002000u}) {
        const auto image = check_image(testing::image_with_stack(stack));
        EXPECT_TRUE(image) << std::hex << stack << ": " << image.error();
    }
}

TEST(FirmwareJob, UnreadableOrOversizedFilesAreRefusedBeforeThePort) {
    Bench bench;
    const std::string missing = "/nonexistent/firmware.hex";
    Status status = bench.flash_file(missing);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "lecture du firmware : No such file or directory");

    const testing::TempFile huge("");
    std::filesystem::resize_file(huge.path(), MAX_FIRMWARE_FILE + 1);
    status = bench.flash_file(huge.path());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "lecture du firmware : fichier trop gros (plus de " +
                                  std::to_string(MAX_FIRMWARE_FILE) + " octets)");
    EXPECT_EQ(bench.traffic.written, "");
}

// A file chosen at run time is written and compared unit by unit, on any
// port: the stand-in guard is for the built-in image only.
TEST(FirmwareJob, AChosenImageIsFlashedAndVerifiedOnAnyPort) {
    Bench bench;
    bench.connector.is_simulated = nullptr;
    const std::string text = testing::two_unit_image();
    const testing::TempFile image(text);
    const Status status = bench.flash_file(image.path());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(bench.commands('M'),
              (std::vector<std::string>{"M 1024 268435968 1024", "M 512 268436480 512"}));
    EXPECT_EQ(bench.progress, (Progress{{1, 2}, {2, 2}}));
    EXPECT_TRUE(bench.notices.empty());
    FlashImage expected = parse_intel_hex(text);
    fill_vector_checksum(expected);
    EXPECT_TRUE(bench.board->flash() ==
                sim::Bytes(expected.begin(), expected.begin() + sim::SIM_FLASH_SIZE));
}

// The protection word takes effect when the part next starts, not when it
// is written: the unit that carries it is compared as every other, and the
// job says that the image is protected before it starts.
TEST(FirmwareJob, AReadProtectedImageIsComparedLikeAnyOther) {
    Bench bench;
    const testing::TempFile image(testing::two_unit_image(CRP1));
    const Status status = bench.flash_file(image.path());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(bench.notices, std::vector<std::string>{TEXT_READ_PROTECTED});
    EXPECT_EQ(bench.commands('M'),
              (std::vector<std::string>{"M 1024 268435968 1024", "M 512 268436480 512"}));
    EXPECT_EQ(bench.commands('C').back(), "C 0 268435968 1024") << "the protection unit last";
    EXPECT_EQ(bench.progress, (Progress{{1, 2}, {2, 2}}));
    EXPECT_EQ(bench.board->flash()[CRP_WORD_OFFSET], 0x78);
    EXPECT_EQ(bench.board->running(), sim::Program::Application);
}

// A copy that spoils the unit carrying the protection word, on a part that
// started unprotected or protected (then restarted once after the erase):
// the compare finds it, and the part is left in its bootloader, not locked
// with a damaged image.
TEST(FirmwareJob, AProtectedImageWhoseProtectionUnitIsSpoiltFails) {
    for (const bool started_protected : {false, true}) {
        sim::IspFaults faults;
        faults.corrupt_copy_at = CRP_WORD_OFFSET;
        Bench bench(faults);
        if (started_protected) {
            bench.board->edit_flash([](sim::Bytes& flash) {
                for (std::size_t i = 0; i < 4; ++i)
                    flash[CRP_WORD_OFFSET + i] = testing::le_word(CRP1)[i];
            });
        }
        const testing::TempFile image(testing::two_unit_image(CRP1));
        const Status status = bench.flash_file(image.path());
        ASSERT_FALSE(status) << "started protected: " << started_protected;
        EXPECT_EQ(status.error(), "vérification échouée : la mémoire flash diffère à l'adresse " +
                                      std::to_string(CRP_WORD_OFFSET) +
                                      " — relancez la programmation");
        EXPECT_EQ(bench.progress, (Progress{{1, 2}})) << "the unit at 0 is not counted";
        EXPECT_TRUE(bench.port_free());
        EXPECT_EQ(bench.restart(), sim::Program::Bootloader)
            << "its sector erased again, started protected: " << started_protected;
    }
}

// A part whose firmware is read-protected still refuses writes to RAM after
// the erase, until it restarts with the blank flash: the job restarts it
// into its bootloader once and goes on from the unit it was at.
TEST(FirmwareJob, APartThatStartedProtectedIsRestartedOnceAndFlashed) {
    Bench bench;
    const testing::TempFile protected_image(testing::two_unit_image(CRP1));
    ASSERT_TRUE(bench.flash_file(protected_image.path()));
    bench.traffic.written.clear();
    bench.progress.clear();

    const std::string text = testing::two_unit_image();
    const testing::TempFile image(text);
    const Status status = bench.flash_file(image.path());
    ASSERT_TRUE(status) << status.error();
    const auto lines = bench.traffic.written_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "E 0 7"), 1) << "erased once";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("?"); }),
              2)
        << "one restart";
    EXPECT_EQ(bench.commands('C'),
              (std::vector<std::string>{"C 1024 268435968 1024", "C 0 268435968 1024"}));
    EXPECT_EQ(bench.progress, (Progress{{1, 2}, {2, 2}}));
    FlashImage expected = parse_intel_hex(text);
    fill_vector_checksum(expected);
    EXPECT_TRUE(bench.board->flash() ==
                sim::Bytes(expected.begin(), expected.begin() + sim::SIM_FLASH_SIZE));
    EXPECT_EQ(bench.board->running(), sim::Program::Application);
}

// Once only: a bootloader that goes on refusing after the restart ends the
// job, with the part left in its bootloader.
TEST(FirmwareJob, AProtectionThatOutlivesTheRestartEndsTheJob) {
    sim::IspFaults faults;
    faults.command_answer = sim::IspFaults::CommandAnswer{'W', "19"};
    Bench bench(faults);
    const Status status = bench.flash();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().find("code 19"), std::string::npos) << status.error();
    const auto lines = bench.traffic.written_lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("?"); }),
              2);
    EXPECT_TRUE(bench.progress.empty());
    EXPECT_EQ(bench.board->running(), sim::Program::Bootloader);
}

TEST(FirmwareJob, TheBuiltInStandInIsRefusedOnARealPort) {
    if (!firmware_is_standin())
        GTEST_SKIP() << "the maker's firmware is embedded";
    Bench bench;
    const Status status = bench.flash("/dev/ttyUSB0");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(),
              std::string("programmation refusée sur /dev/ttyUSB0. ") + TEXT_STANDIN);
    EXPECT_EQ(bench.traffic.written, "");
    // The simulated board's own port takes it (every other test here).
    EXPECT_TRUE(bench.flash());
}

}  // namespace
}  // namespace tovexa::firmware
