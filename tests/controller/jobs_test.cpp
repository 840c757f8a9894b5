/*
 * Tests the jobs that the window's buttons start: writing a sound, formatting the memory and
 * flashing firmware. Each test starts a job through start, often with the fake board's gate shut
 * so the working state can be checked before the fake job returns. It then opens the gate and
 * pumps events until busy clears. The suites check the order of property changes at start, the
 * progress a job reports, and how success or failure ends the working state. They also check that
 * results arriving after the window or controller is destroyed are dropped, and that a firmware
 * file changed after being chosen is refused.
 */
#include "app/controller/controller_texts.h"
#include "controller_fixture.h"
#include "scratch_dir.h"

#include <fstream>

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

const PortEntry PROGRAMMER = usb_port("/dev/cu.wchusbserial1", 0x1A86, 0x7523, "TOVEX");

// Maps a button job to its controller call. The other kinds are not started from a button, so
// reaching them fails the test.
void start(AppController& controller, JobKind kind) {
    switch (kind) {
        case JobKind::WriteSound:
            return controller.write_sound();
        case JobKind::FormatMemory:
            return controller.format_memory();
        case JobKind::FlashFirmware:
            return controller.flash_firmware();
        case JobKind::ReadInfo:
        case JobKind::Diagnose:
        case JobKind::AnalyseSound:
        case JobKind::ChangeSounds:
            break;
    }
    // Reached only through the break above, since every started case returns.
    FAIL() << "not started from a button";
}

// The bar a job moves: the "Firmware" tab's for a flash, else the "Sons" tab's.
float bar_of(const ui::MainWindow& window, JobKind kind) {
    return kind == JobKind::FlashFirmware ? window.flash_progress() : window.progress();
}

// changes is the expected order of window property changes right after the start, text is the
// status line, and call is the first entry in the fake's call log.
struct StartCase {
    const char* why;
    JobKind kind;
    std::vector<std::string> changes;
    const char* text;
    std::string call;
};

class JobStartTest : public ControllerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(JobStartTest, EntersTheWorkingStateInOrderWithCopiedInputs) {
    const StartCase& c = GetParam();
    window.set_port_name("/dev/tovex");
    window.set_audio_path("/tmp/son é.wav");
    window.set_firmware_path("/tmp/fabricant é.hex");
    window.set_status_kind(3);
    window.set_status_text("Erreur : avant");
    window.set_progress(0.5f);
    window.set_flash_progress(0.5f);
    // The shut gate holds the job, so the window can be changed while it still runs.
    board->gate = std::make_shared<Gate>();
    ChangeLog log(window);

    start(*controller, c.kind);
    // Copied now, because the setters below would add their own names to the log.
    const std::vector<std::string> start_changes = log.names;
    EXPECT_EQ(window.status_text(), q(c.text));
    EXPECT_EQ(window.status_kind(), 1);
    EXPECT_TRUE(window.busy());
    EXPECT_EQ(window.formatting(), c.kind == JobKind::FormatMemory);
    // The job works on its own copies.
    window.set_port_name("/dev/other");
    window.set_audio_path("/tmp/other.wav");
    window.set_firmware_path("/tmp/other.hex");
    // The expected call names /dev/tovex and the original paths, which shows the inputs were taken
    // at start and not after the setters above.
    ASSERT_TRUE(pump_until([&] { return !board->seen().empty(); }));
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));

    EXPECT_EQ(start_changes, c.changes);
    EXPECT_EQ(board->seen().front(), c.call);
}

// Format's list has formatting in place of progress, so the bar on the Sons tab stays as it was;
// flash moves flash_progress instead.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobStartTest,
    ::testing::Values(StartCase{"write",
                                JobKind::WriteSound,
                                {"busy", "status_kind", "progress", "status_text"},
                                TEXT_WRITING,
                                "upload /dev/tovex /tmp/son é.wav"},
                      StartCase{"format keeps the progress bar",
                                JobKind::FormatMemory,
                                {"busy", "formatting", "status_kind", "status_text"},
                                TEXT_FORMATTING,
                                "format /dev/tovex"},
                      StartCase{"flash",
                                JobKind::FlashFirmware,
                                {"busy", "flashing", "status_kind", "flash_progress", "status_text"},
                                TEXT_OPENING_PORT,
                                "flash /dev/tovex /tmp/fabricant é.hex"}),
    ByWhy{});

// steps are the fake's progress reports in order. progress and status_text are what the window
// shows after the last one, and notice, when set, is a message the fake flash adds.
struct ProgressCase {
    const char* why;
    JobKind kind;
    std::vector<unsigned> steps;
    float progress;
    const char* status_text;
    std::optional<std::string> notice = std::nullopt;
};

class JobProgressTest : public ControllerTest,
                        public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(JobProgressTest, ShowsTheLastReport) {
    const ProgressCase& c = GetParam();
    board->progress_steps = c.steps;
    board->flash_notice = c.notice;
    board->gate = std::make_shared<Gate>();
    start(*controller, c.kind);
    // Only the last report counts: for steps 1, 2 and 5 out of 9, the bar ends at 5/9, not at an
    // earlier value.
    ASSERT_TRUE(pump_until([&] { return bar_of(window, c.kind) == c.progress; }));
    EXPECT_EQ(window.status_text(), q(c.status_text));
    EXPECT_TRUE(window.busy());
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
}

// Write steps are percentages, so 42 gives 0.42. Flash steps count units out of 9, so 5 gives 5/9
// and 9 gives 1.0, and a notice goes on a new line after the count.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobProgressTest,
    ::testing::Values(
        ProgressCase{"write: percentage over 100, text kept",
                     JobKind::WriteSound,
                     {1, 42},
                     0.42f,
                     "Écriture du son…"},
        ProgressCase{"flash: units done over total, counted in the text",
                     JobKind::FlashFirmware,
                     {1, 2, 5},
                     5.0f / 9.0f,
                     "Programmation 5/9…"},
        ProgressCase{"flash: last unit", JobKind::FlashFirmware, {9}, 1.0f, "Programmation 9/9…"},
        ProgressCase{"flash: a notice stays under the count",
                     JobKind::FlashFirmware,
                     {1, 2},
                     2.0f / 9.0f,
                     "Programmation 2/9…\nsans comparaison",
                     "sans comparaison"}),
    ByWhy{});

// shows_record tells whether the record the job confirmed replaces the device card.
struct ResultCase {
    const char* why;
    JobKind kind;
    bool succeed;
    float progress;  // before: 0.25 (format leaves it), start resets it to 0
    int status_kind;
    const char* status_text;
    bool shows_record;  // the record that confirmed the change
};

class JobResultTest : public ControllerTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(JobResultTest, EndsTheWorkingStateAndShowsTheConfirmedRecordWithoutReadingAgain) {
    const ResultCase& c = GetParam();
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    window.set_port_name("/dev/cu.wchusbserial1");
    window.set_device_connected(true);
    window.set_device_status("Bruiteur KXV-A4611C98 · 1 son(s)");
    window.set_sounds({"vieux.wav  ·  0.1 s"});
    window.set_sound_count(1);
    window.set_progress(0.25f);
    window.set_flash_progress(0.25f);
    // A failing job returns an error whose text appears after Erreur : in the status line.
    board->job_result = c.succeed ? Status{} : Status{fail("ouverture COM3 échouée: absent")};
    board->confirmed.serial = "KXV-A4611C98";
    board->confirmed.used_blocks = 104;
    board->confirmed.total_blocks = 2042;
    // Sizes of 4096 and 41 × 4096 bytes are expected below as 0.1 s and 2.5 s.
    board->confirmed.sound_entries = {{"vieux.wav", 4096}, {"neuf.wav", 41 * 4096}};
    board->gate = std::make_shared<Gate>();

    start(*controller, c.kind);
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));

    EXPECT_FALSE(window.formatting());
    EXPECT_EQ(bar_of(window, c.kind), c.progress);
    EXPECT_EQ(window.status_kind(), c.status_kind);
    EXPECT_EQ(window.status_text(), q(c.status_text));
    EXPECT_EQ(board->list_ports_calls, 0) << "no discovery after a job";
    EXPECT_EQ(board->seen().size(), 1u) << "the job's call only, no reading";
    if (c.shows_record) {
        EXPECT_TRUE(window.info_ready());
        EXPECT_EQ(window.device_status(), "Bruiteur KXV-A4611C98 · 2 son(s)");
        EXPECT_EQ(window.sounds(), (QStringList{"vieux.wav  ·  0.1 s", "neuf.wav  ·  2.5 s"}));
        EXPECT_EQ(window.sound_count(), 2);
        EXPECT_EQ(window.memory_text(),
                  q("Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)"));
    } else {
        EXPECT_EQ(window.device_status(), "Bruiteur KXV-A4611C98 · 1 son(s)");
        EXPECT_EQ(window.sounds(), QStringList{"vieux.wav  ·  0.1 s"});
        EXPECT_EQ(window.sound_count(), 1);
    }
}

// Kind 2 follows success and kind 3 failure. Format leaves the bar at 0.25 either way, while write
// and flash end at 1.0 on success and 0 on failure. Only write and format show the confirmed
// record.
INSTANTIATE_TEST_SUITE_P(
    Jobs, JobResultTest,
    ::testing::Values(ResultCase{"write succeeds", JobKind::WriteSound, true, 1.0f, 2,
                                 "Son écrit avec succès.", true},
                      ResultCase{"format succeeds, progress untouched", JobKind::FormatMemory, true,
                                 0.25f, 2, "Opération terminée avec succès.", true},
                      ResultCase{"flash succeeds, device card as it was", JobKind::FlashFirmware,
                                 true, 1.0f, 2, "Programmation terminée avec succès.", false},
                      ResultCase{"write fails", JobKind::WriteSound, false, 0.0f, 3,
                                 "Erreur : ouverture COM3 échouée: absent", false},
                      ResultCase{"format fails: overlay gone, progress kept", JobKind::FormatMemory,
                                 false, 0.25f, 3, "Erreur : ouverture COM3 échouée: absent", false},
                      ResultCase{"flash fails", JobKind::FlashFirmware, false, 0.0f, 3,
                                 "Erreur : ouverture COM3 échouée: absent", false}),
    ByWhy{});

// The window is destroyed while the job is held, so once the job finishes, its progress and result
// must find nothing to update.
TEST_F(ControllerTest, WorkPostedAfterTheWindowIsGoneIsDropped) {
    auto lone_window = std::make_unique<ui::MainWindow>();
    AppController lone(*lone_window, fake_operations(board));
    board->gate = std::make_shared<Gate>();
    board->progress_steps = {50};
    lone.write_sound();
    lone_window.reset();
    board->gate->open();
    // Nothing is left to write to; AddressSanitizer reports any attempt.
    ASSERT_TRUE(pump_until([&] { return board->finished == 1; }));
    // The pause and repeated event passes give any result still being posted time to arrive, so
    // its dropping is actually exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Destroying the controller mid-job leaves the window in the working state, because the job's end
// is never delivered to it.
TEST_F(ControllerTest, WorkPostedAfterTheControllerIsGoneIsDropped) {
    board->gate = std::make_shared<Gate>();
    controller->format_memory();
    controller.reset();
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return board->finished == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window.busy()) << "the result had nowhere to go";
    EXPECT_TRUE(window.formatting());
}

// The firmware line shows the chosen file's size and CRC-32: a file changed
// since (another download under the name) is not flashed in their place.
TEST_F(ControllerTest, AFirmwareFileChangedSinceItWasChosenIsNotFlashed) {
    // The file is written, chosen and then appended to, so its size and CRC-32 no longer match
    // what browse_firmware recorded.
    tovexa::testing::ScratchDir folder{"tovexa-firmware"};
    const std::string path = folder / "fabricant.hex";
    std::ofstream(path) << ":00000001FF\n";
    window.set_port_name("/dev/cu.wchusbserial1");
    board->chosen_firmware = path;
    controller->browse_firmware();
    std::ofstream(path, std::ios::app) << "\n\n";

    controller->flash_firmware();

    // Refused before any job starts: nothing is busy and no call is logged.
    EXPECT_FALSE(window.busy());
    EXPECT_TRUE(board->seen().empty()) << "no flash started";
    EXPECT_EQ(window.status_kind(), ui::STATUS_ERROR);
    EXPECT_EQ(window.status_text(), q("Erreur : ") + q(TEXT_FIRMWARE_CHANGED));

    // The line now tells of the file as it is: a second press flashes it.
    controller->flash_firmware();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    EXPECT_EQ(board->seen(), (std::vector<std::string>{"flash /dev/cu.wchusbserial1 " + path}));
}

}  // namespace
}  // namespace tovexa::app::testing
