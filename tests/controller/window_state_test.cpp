// The window always shows the board it acts on: readings one per port,
// what shows while a board is read, and which job each bar follows.

#include "app/controller/controller_texts.h"
#include "controller_fixture.h"
#include "ui/main_window.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

// Two ports with the same USB identifiers and names; only the device path tells them apart.
const PortEntry FIRST = usb_port("/dev/tovex1", 0x1A86, 0x7523, "TOVEX programmer", "Ravelle");
const PortEntry SECOND = usb_port("/dev/tovex2", 0x1A86, 0x7523, "TOVEX programmer", "Ravelle");

// Serials S1 and S2 and the sound count let the device line show which reading's answer was taken.
board::BoardInfo record(std::string serial, std::size_t sounds) {
    board::BoardInfo info;
    info.serial = std::move(serial);
    info.used_blocks = 104;
    info.total_blocks = 2042;
    for (std::size_t i = 0; i < sounds; ++i)
        info.sound_entries.push_back({"son" + std::to_string(i) + ".wav", 4096});
    return info;
}

// Readings that answer in turn from a list and can be held one by one;
// they count how many run at once.
struct ScriptedReadings {
    // Guards `answers`, `gates` and the index a reading takes from `started`. The counters are
    // atomic, so tests can poll them without the lock.
    std::mutex mutex;
    // The n-th reading gets the n-th answer, or the last one once the list runs out; for example,
    // with two answers the third reading takes min(2, 1) = 1.
    std::vector<Result<board::BoardInfo>> answers;
    std::vector<std::shared_ptr<Gate>> gates;  // the n-th reading waits on the n-th
    // `started` counts readings begun and `ended` those returned. `at_once` is how many are inside
    // a reading right now, and `most_at_once` is its highest value, which proves readings never
    // overlapped.
    std::atomic<int> started = 0;
    std::atomic<int> ended = 0;
    std::atomic<int> at_once = 0;
    std::atomic<int> most_at_once = 0;
};

Operations with_readings(const std::shared_ptr<FakeBoard>& board,
                         const std::shared_ptr<ScriptedReadings>& script) {
    Operations ops = fake_operations(board);
    ops.read_board_info = [board, script](const std::string& port) {
        board->record("read " + port);
        // `at_once` is raised first. `most_at_once` is then lifted to it by a compare-exchange
        // loop: a failed exchange reloads `most`, and the loop stops once `most` is at least
        // `now`. For example, a second reading entering gives now = 2 and most = 1, so 2 is
        // stored.
        const int now = ++script->at_once;
        int most = script->most_at_once;
        while (now > most && !script->most_at_once.compare_exchange_weak(most, now)) {
        }
        std::shared_ptr<Gate> gate;
        // When no answers are scripted, every reading fails with this text.
        Result<board::BoardInfo> answer = fail("pas de réponse prévue");
        {
            std::lock_guard lock(script->mutex);
            // The index, gate and answer are taken under one lock, so the n-th reading to start
            // always pairs with the n-th gate and the n-th answer.
            const auto call = static_cast<std::size_t>(script->started++);
            if (call < script->gates.size())
                gate = script->gates[call];
            if (!script->answers.empty())
                answer = script->answers[std::min(call, script->answers.size() - 1)];
        }
        // The wait happens outside the lock, so a held reading neither stops others from starting
        // nor keeps release() from reaching its gate.
        if (gate)
            gate->wait();
        // `at_once` drops before `ended` rises, so a test that sees `ended` reach a count also
        // sees that reading gone from `at_once`.
        --script->at_once;
        ++script->ended;
        return answer;
    };
    return ops;
}

class WindowStateTest : public ControllerTest {
protected:
    void SetUp() override {
        // Both ports are listed, so choose_board(1) picks /dev/tovex2.
        board->ports = std::vector<PortEntry>{FIRST, SECOND};
        controller = std::make_unique<AppController>(window, with_readings(board, script));
    }
    // The controller goes first; then any gate still held is opened, so no worker stays blocked on
    // its wait.
    void TearDown() override {
        controller.reset();
        for (const auto& gate : script->gates) {
            if (gate)
                gate->open();
        }
    }
    // Shows the first board, read to the end.
    void show_first(std::size_t sounds) {
        // This one answer serves every later reading too, until a test changes the list.
        script->answers = {record("S1", sounds)};
        controller->discover_board();
        ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    }
    int readings_ended() const { return script->ended; }
    // Lets the n-th reading go on; the gate is then done with.
    void release(std::size_t reading) {
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard lock(script->mutex);
            // The gate is swapped for nullptr under the lock so TearDown will not open it again;
            // it is opened after the lock is dropped.
            gate = std::exchange(script->gates[reading], nullptr);
        }
        gate->open();
    }

    std::shared_ptr<ScriptedReadings> script = std::make_shared<ScriptedReadings>();
};

TEST_F(WindowStateTest, WhileAnotherBoardIsReadNothingOfThePreviousOneShows) {
    show_first(2);
    ASSERT_EQ(window.sound_count(), 2);
    ASSERT_FALSE(window.reading());
    {
        std::lock_guard lock(script->mutex);
        // Reading 0 has already run for the first board. Reading 1, for the second board, is held,
        // so the window can be checked while it waits.
        script->gates = {nullptr, std::make_shared<Gate>()};
        script->answers = {record("S1", 2), record("S2", 1)};
    }

    emit window.choose_board(1);

    // Checked before release: the first board's display is already cleared while the second
    // board's reading still waits.
    EXPECT_TRUE(window.reading()) << "the board chosen is being read";
    EXPECT_EQ(window.port_name(), "/dev/tovex2");
    EXPECT_TRUE(window.sounds().isEmpty()) << "the first board's sounds are not the second's";
    EXPECT_EQ(window.sound_count(), 0);
    EXPECT_EQ(window.memory_fraction(), 0.0f);
    EXPECT_EQ(window.memory_text(), q(ui::INITIAL_MEMORY_TEXT));

    release(1);
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_FALSE(window.reading());
    EXPECT_EQ(window.device_status(), "Bruiteur S2 · 1 son(s)");
    EXPECT_EQ(window.sound_count(), 1);
}

TEST_F(WindowStateTest, ReadingTheSameBoardAgainKeepsItsDisplayButMarksTheReading) {
    show_first(2);
    // Reading 1 is held, so the window can be seen keeping S1's two sounds while it is read again.
    script->gates = {nullptr, std::make_shared<Gate>()};

    controller->discover_board();

    EXPECT_TRUE(window.reading());
    EXPECT_EQ(window.sound_count(), 2) << "still this board's sounds";
    release(1);
    // The worker ending comes before the window hears of it, hence the second wait on reading().
    ASSERT_TRUE(pump_until([&] { return readings_ended() == 2; }));
    ASSERT_TRUE(pump_until([&] { return !window.reading(); }));
    EXPECT_TRUE(window.info_ready());
}

TEST_F(WindowStateTest, DetectPressedThreeTimesReadsOnePortOnceAtATimeAndShowsTheLastReading) {
    // Readings made at once would fight for the port: the loser's "busy"
    // would replace the board the winner read.
    script->gates = {std::make_shared<Gate>()};
    // The held first reading answers busy, and any later one answers S1. Three presses must lead
    // to one running reading and one more for the waiting requests, never three.
    script->answers = {fail("ouverture /dev/tovex1 échouée: Device or resource busy"),
                       record("S1", 1)};
    QStringList device_lines;
    // Every device line the window shows is recorded, so the busy failure can be proved never to
    // have reached it.
    QObject::connect(&window, &ui::MainWindow::device_status_changed,
                     [&] { device_lines << window.device_status(); });

    controller->discover_board();
    controller->discover_board();
    controller->discover_board();
    ASSERT_TRUE(pump_until([&] { return script->at_once == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(board->seen().size(), 1u) << "the requests wait for the reading running";
    EXPECT_TRUE(window.reading());

    release(0);
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    // A peak of 1 shows that the waiting requests never ran beside the held reading.
    EXPECT_EQ(script->most_at_once, 1);
    EXPECT_EQ(board->seen().size(), 2u) << "one more reading for the requests that waited";
    EXPECT_EQ(window.device_status(), "Bruiteur S1 · 1 son(s)");
    EXPECT_FALSE(window.reading());
    for (const QString& line : device_lines)
        EXPECT_FALSE(line.startsWith(q(TEXT_READ_FAILED))) << line.toStdString();
}

TEST_F(WindowStateTest, TheReadingShownIsTheChosenBoardsAlone) {
    // The first board is still read while the second is chosen and shown:
    // the reading marks the second board alone.
    script->gates = {std::make_shared<Gate>()};
    // By start order: reading 0, held, answers S1 with 1 sound; reading 1, for the second port,
    // answers S2; reading 2 answers S1 with 3 sounds.
    script->answers = {record("S1", 1), record("S2", 2), record("S1", 3)};
    controller->discover_board();
    // The answers go by the order the readings start in: the first board's
    // must have started before the second's.
    ASSERT_TRUE(pump_until([&] { return script->started == 1; }));
    emit window.choose_board(1);
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_FALSE(window.reading()) << "the second board is read";

    // Back to the first board while its old reading is still held. Once released, its stale answer
    // of 1 sound must not show; the new reading's 3 sounds must.
    emit window.choose_board(0);
    EXPECT_TRUE(window.reading()) << "the first board's reading still runs";
    release(0);
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_FALSE(window.reading());
    EXPECT_EQ(window.device_status(), "Bruiteur S1 · 3 son(s)")
        << "the reading that the new request made stale is made again";
}

enum class Change { Detect, ChooseOtherBoard };

struct StatusCase {
    const char* why;
    int kind;
    const char* text;
    Change change;
};

class StaleStatusTest : public WindowStateTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StaleStatusTest, ANewReadingClearsTheOldOutcome) {
    const StatusCase& c = GetParam();
    show_first(1);
    // The status is set by hand to stand for a previous job's outcome.
    window.set_status_kind(c.kind);
    window.set_status_text(q(c.text));

    if (c.change == Change::Detect)
        controller->discover_board();
    else
        emit window.choose_board(1);

    // Checked at once, before the reading ends: the neutral kind and the initial text are back.
    EXPECT_EQ(window.status_kind(), ui::STATUS_NEUTRAL);
    EXPECT_EQ(window.status_text(), q(ui::INITIAL_STATUS_TEXT));
    // Waits out the reading, so the test ends with none in flight.
    ASSERT_TRUE(pump_until([&] { return !window.reading(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Status, StaleStatusTest,
    ::testing::Values(StatusCase{"a busy error, then Détecter", ui::STATUS_ERROR,
                                 "Erreur : ouverture /dev/tovex1 échouée: Device or resource busy",
                                 Change::Detect},
                      StatusCase{"a flash's success, then another board", ui::STATUS_SUCCESS,
                                 TEXT_FLASH_DONE, Change::ChooseOtherBoard}),
    ByWhy{});

// A write's or a flash's bar, left full, would read as the next board's.
struct StaleBarCase {
    const char* why;
    JobKind kind;
    Change change;
};

class StaleBarTest : public WindowStateTest, public ::testing::WithParamInterface<StaleBarCase> {};

TEST_P(StaleBarTest, ANewReadingEmptiesTheLastJobsBar) {
    const StaleBarCase& c = GetParam();
    show_first(1);
    if (c.kind == JobKind::WriteSound)
        controller->write_sound();
    else
        controller->flash_firmware();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    // The sum is 1.0 whichever bar the job used, given the other bar is still empty.
    ASSERT_EQ(window.progress() + window.flash_progress(), 1.0f) << "the job's bar is full";

    if (c.change == Change::Detect)
        controller->discover_board();
    else
        emit window.choose_board(1);

    // Both bars are checked, since either job kind may have filled either one.
    EXPECT_EQ(window.progress(), 0.0f);
    EXPECT_EQ(window.flash_progress(), 0.0f);
    ASSERT_TRUE(pump_until([&] { return !window.reading(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Bars, StaleBarTest,
    ::testing::Values(
        StaleBarCase{"a write, then another board", JobKind::WriteSound, Change::ChooseOtherBoard},
        StaleBarCase{"a flash, then another board", JobKind::FlashFirmware,
                     Change::ChooseOtherBoard},
        StaleBarCase{"a flash, then Détecter", JobKind::FlashFirmware, Change::Detect}),
    ByWhy{});

// `own` and `other` are MainWindow getters for the job's bar and the other tab's bar; `flashing`
// is what flashing() must report once the job has started.
struct BarCase {
    const char* why;
    JobKind kind;
    float (ui::MainWindow::*own)() const;
    float (ui::MainWindow::*other)() const;
    bool flashing;
};

class OwnBarTest : public ControllerTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(OwnBarTest, EachTabsBarFollowsItsOwnKindOfJob) {
    const BarCase& c = GetParam();
    // The port is set directly on the window; no board is read in this fixture.
    window.set_port_name("/dev/tovex1");
    // The two bars start at different values, so a change to the wrong one shows up.
    window.set_progress(0.25f);
    window.set_flash_progress(0.75f);
    const float other_before = (window.*c.other)();
    // With a progress step scripted and the gate held, the job can be watched partway through
    // before the gate opens.
    board->progress_steps = {3};
    board->gate = std::make_shared<Gate>();

    if (c.kind == JobKind::WriteSound)
        controller->write_sound();
    else
        controller->flash_firmware();
    EXPECT_EQ(window.flashing(), c.flashing);
    ASSERT_TRUE(pump_until([&] { return (window.*c.own)() > 0.0f; }));
    EXPECT_EQ((window.*c.other)(), other_before);
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));

    EXPECT_EQ((window.*c.own)(), 1.0f);
    EXPECT_EQ((window.*c.other)(), other_before) << "the other tab's bar is not its job's";
    // After the job, flashing() is off whatever kind of job ran.
    EXPECT_FALSE(window.flashing());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, OwnBarTest,
    ::testing::Values(BarCase{"a sound write moves the Sons bar", JobKind::WriteSound,
                              &ui::MainWindow::progress, &ui::MainWindow::flash_progress, false},
                      BarCase{"a flash moves the Firmware bar", JobKind::FlashFirmware,
                              &ui::MainWindow::flash_progress, &ui::MainWindow::progress, true}),
    ByWhy{});

}  // namespace
}  // namespace tovexa::app::testing
