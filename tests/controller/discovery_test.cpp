/*
 * Tests board discovery in the application controller, using a fake board and a real main window.
 * Each test sets window properties and the fake's ports, board info, findings or environment,
 * calls discover_board, and then reads the window back. Work started in the background reports
 * back through the Qt event loop, so tests pump events until a condition holds before checking.
 * Parameterised suites cover the runs that find no board, the doctor's findings and the
 * demonstration variables. The fixed tests cover a found programmer, a board awaiting its
 * firmware, a second board chosen mid-reading and a diagnosis overtaken by a found board.
 */
#include <thread>

#include "app/board_reading.h"
#include "app/controller/controller_texts.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

// Registered once at static initialisation, before the tests run; the variable exists only so that
// the registration call can be made at namespace scope.
[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Its path is what the tests expect in port_name and in the fake's call log, as in read
// /dev/cu.wchusbserial1420.
const PortEntry PROGRAMMER =
    usb_port("/dev/cu.wchusbserial1420", 0x1A86, 0x7523, "TOVEX programmer", "Ravelle");
// A USB adapter that discovery must not take for the programmer. Its ids and product name appear
// in the no-board status text, and the absent serial shows there as None.
const PortEntry OTHER_USB = usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R", std::nullopt);

// One run that must end with no board shown. ports is what the fake's enumeration returns, either
// a list or a failure, and expected_status is the device line that must follow.
struct NoBoardCase {
    const char* why;
    Result<std::vector<PortEntry>> ports;
    const char* expected_status;
};

class NoBoardTest : public ControllerTest, public ::testing::WithParamInterface<NoBoardCase> {};

TEST_P(NoBoardTest, ShowsWhatWasSeenAndKeepsTheLastBoardDisplay) {
    // A board read earlier: its display must survive a run that finds nothing.
    window.set_device_connected(true);
    window.set_info_ready(true);
    window.set_port_name("/dev/old");
    window.set_driver_missing(true);
    window.set_sounds({"a  ·  1.0 s"});
    window.set_sound_count(1);
    window.set_memory_fraction(0.5f);
    window.set_memory_text("Mémoire : x");
    // Set after the window state, so that the enumeration the controller asks for returns this
    // case's ports or failure.
    board->ports = GetParam().ports;

    controller->discover_board();

    EXPECT_EQ(window.device_status(), q(GetParam().expected_status));
    // The port and both connection flags are cleared, along with driver_missing.
    EXPECT_EQ(window.port_name(), QString());
    EXPECT_FALSE(window.device_connected());
    EXPECT_FALSE(window.info_ready());
    EXPECT_FALSE(window.driver_missing());
    // The sound list and memory line are not reset: only the connection state changes when no
    // board is found.
    EXPECT_EQ(window.sounds(), QStringList{"a  ·  1.0 s"});
    EXPECT_EQ(window.sound_count(), 1);
    EXPECT_EQ(window.memory_fraction(), 0.5f);
    EXPECT_EQ(window.memory_text(), "Mémoire : x");
    // Lets any queued work run first, so an empty call log shows that no reading was ever started,
    // not just that none was recorded yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->seen().empty()) << "no port, no job";
}

// The first two cases expect the same text, so a failed enumeration is not told apart from an
// empty one. The third lists the other adapter with its VID and PID as four hex digits.
INSTANTIATE_TEST_SUITE_P(
    Discovery, NoBoardTest,
    ::testing::Values(
        NoBoardCase{"nothing plugged in", std::vector<PortEntry>{},
                    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis cliquez sur "
                    "Détecter."},
        NoBoardCase{"a failed enumeration counts as no port", fail("IOKit refused"),
                    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis cliquez sur "
                    "Détecter."},
        NoBoardCase{"USB ports that are not the programmer are listed",
                    std::vector<PortEntry>{OTHER_USB},
                    "Aucun bruiteur Ravelle identifié. Ports USB vus : /dev/ttyUSB0 [VID 0403 "
                    "PID 6001 prod=Some(\"FT232R\") série=None]"}),
    ByWhy{});

// With two ports listed, discovery picks the programmer over the other adapter and announces the
// reading at once. It shows the board only when the asynchronous reading reports back.
TEST_F(ControllerTest, FoundProgrammerAnnouncesTheReadingThenShowsTheBoard) {
    board->ports = std::vector<PortEntry>{OTHER_USB, PROGRAMMER};
    board::BoardInfo info;
    info.serial = "KXV-A4611C98";
    info.used_blocks = 104;
    info.total_blocks = 2042;
    board->info = info;
    window.set_driver_missing(true);
    // A status kind left over from earlier; the check at the end expects a successful reading to
    // reset it to 0.
    window.set_status_kind(3);

    controller->discover_board();

    EXPECT_EQ(window.port_name(), "/dev/cu.wchusbserial1420");
    EXPECT_TRUE(window.device_connected());
    // Just after discover_board returns, the port is shown but the info is not ready yet; the
    // reading's result arrives only through the event loop.
    EXPECT_FALSE(window.info_ready());
    EXPECT_FALSE(window.driver_missing());
    EXPECT_FALSE(window.busy()) << "reading the board is not an operation";
    EXPECT_EQ(window.device_status(), "Détecté sur /dev/cu.wchusbserial1420 — lecture des infos…");

    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_EQ(board->seen(), std::vector<std::string>{"read /dev/cu.wchusbserial1420"});
    EXPECT_TRUE(board->diagnosed_on.empty()) << "a board found needs no doctor";
    // The count is 0 because this info sets no sound entries; the block figures do not appear in
    // this line.
    EXPECT_EQ(window.device_status(), "Bruiteur KXV-A4611C98 · 0 son(s)");
    EXPECT_EQ(window.status_kind(), 0);
}

// A board that awaits its firmware: the device line says so, the status
// line names the window's remedy, and a flash that succeeds reads it again.
TEST_F(ControllerTest, ABoardAwaitingItsFirmwareIsShownThenReadAgainAfterTheFlash) {
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    // The reading fails with the text built for the command-line remedy, yet the status text
    // expected below names the window's button instead.
    board->info = fail(awaits_firmware_text(REMEDY_COMMAND_LINE));
    controller->discover_board();
    // Kind 3 is the status kind that failing jobs end with in these tests; here it marks the
    // awaiting state.
    ASSERT_TRUE(pump_until([&] { return window.status_kind() == 3; }));
    EXPECT_EQ(window.device_status(), q(TEXT_AWAITS_FIRMWARE_STATE));
    EXPECT_EQ(window.status_text(),
              q("Le bruiteur attend son firmware (programmation interrompue ?) — programmez-le : "
                "onglet Firmware, bouton «\u00A0Flasher le firmware\u00A0»"));
    EXPECT_TRUE(window.device_connected());
    EXPECT_FALSE(window.info_ready());

    // Now the board reads successfully, so after the flash succeeds the controller reads it again
    // and gets a record. The log must show read, flash, read in that order.
    board::BoardInfo info;
    info.serial = "KXV-A4611C98";
    board->info = info;
    controller->flash_firmware();
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_EQ(board->seen(), (std::vector<std::string>{"read /dev/cu.wchusbserial1420",
                                                       "flash /dev/cu.wchusbserial1420 intégré",
                                                       "read /dev/cu.wchusbserial1420"}));
    EXPECT_EQ(window.device_status(), "Bruiteur KXV-A4611C98 · 0 son(s)");
    EXPECT_EQ(window.status_text(), "Programmation terminée avec succès.");
    EXPECT_EQ(window.flash_progress(), 1.0f) << "the reading after the flash keeps its bar";
}

// A format (or a write) that finds the board in its bootloader shows it as a
// reading would, with the window's remedy rather than the command line's.
TEST_F(ControllerTest, AJobThatFindsTheBoardAwaitingItsFirmwareShowsItSo) {
    // Discovery first ends with info_ready, so the format below runs against a board already shown
    // as read.
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    controller->discover_board();
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    board->job_result = fail(awaits_firmware_text(REMEDY_COMMAND_LINE));
    controller->format_memory();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    EXPECT_EQ(window.device_status(), q(TEXT_AWAITS_FIRMWARE_STATE));
    // The job fails with the command-line remedy, but the window must show the text built with
    // REMEDY_WINDOW.
    EXPECT_EQ(window.status_text(), q(awaits_firmware_text(REMEDY_WINDOW).c_str()));
    EXPECT_FALSE(window.info_ready()) << "the record shown is no longer the board's";
}

// Found while a flash runs, the state leaves the flash's status line alone.
TEST_F(ControllerTest, ABoardAwaitingItsFirmwareLeavesARunningJobsStatus) {
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    board->info = fail(awaits_firmware_text(REMEDY_COMMAND_LINE));
    // Two gates set the order of events. The reading is held until read_gate opens and the flash
    // until gate opens, so the flash is already running when the reading reports the awaiting
    // state.
    board->read_gate = std::make_shared<Gate>();
    board->gate = std::make_shared<Gate>();
    controller->discover_board();
    controller->flash_firmware();
    board->read_gate->open();
    ASSERT_TRUE(
        pump_until([&] { return window.device_status() == q(TEXT_AWAITS_FIRMWARE_STATE); }));
    // Kind 1 and the port-opening text are the flash's starting state, which the awaiting state
    // must not overwrite while the flash runs.
    EXPECT_EQ(window.status_kind(), 1);
    EXPECT_EQ(window.status_text(), "Ouverture du port…");
    board->gate->open();
    // The flash succeeded on a board shown as awaiting it: read again.
    ASSERT_TRUE(pump_until([&] { return board->seen().size() == 3 && window.status_kind() == 3; }));
}

// Two programmers are listed. The first one's reading is held until first_reading opens, so the
// test can switch to the second board while that reading is still running.
TEST_F(ControllerTest, AReadingOfABoardNoLongerShownLeavesTheCardAlone) {
    const PortEntry second =
        usb_port("/dev/cu.wchusbserial1430", 0x1A86, 0x7523, "TOVEX programmer", "Ravelle");
    board->ports = std::vector<PortEntry>{PROGRAMMER, second};
    auto first_reading = std::make_shared<Gate>();
    Operations ops = fake_operations(board);
    // Replaces only the reading. The serial is S followed by the port's last four characters, so
    // /dev/cu.wchusbserial1420 reads as S1420.
    ops.read_board_info = [first_reading](const std::string& port) -> Result<board::BoardInfo> {
        if (port == "/dev/cu.wchusbserial1420")
            first_reading->wait();
        board::BoardInfo info;
        info.serial = "S" + port.substr(port.size() - 4);
        return info;
    };
    // Rebuilt so that the controller uses these operations instead of the fixture's.
    controller = std::make_unique<AppController>(window, ops);

    controller->discover_board();
    EXPECT_EQ(window.board_ports(),
              (QStringList{"/dev/cu.wchusbserial1420", "/dev/cu.wchusbserial1430"}));
    EXPECT_EQ(window.port_name(), "/dev/cu.wchusbserial1420");
    // Emitting the window's signal stands for the user choosing the second entry; that board's
    // reading is not gated and completes.
    emit window.choose_board(1);
    EXPECT_EQ(window.port_name(), "/dev/cu.wchusbserial1430");
    EXPECT_EQ(window.device_status(), "Détecté sur /dev/cu.wchusbserial1430 — lecture des infos…");
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
    EXPECT_EQ(window.device_status(), "Bruiteur S1430 · 0 son(s)");

    // Once released, the first reading fills the first entry of the serial list, but the card
    // keeps showing the board chosen later.
    first_reading->open();
    ASSERT_TRUE(pump_until([&] { return window.board_serials().value(0) == "S1420"; }));
    EXPECT_EQ(window.board_serials(), (QStringList{"S1420", "S1430"}));
    EXPECT_EQ(window.device_status(), "Bruiteur S1430 · 0 son(s)");
    EXPECT_EQ(window.port_name(), "/dev/cu.wchusbserial1430");

    // Detecting again keeps the chosen board, and the serial numbers read.
    controller->discover_board();
    EXPECT_EQ(window.port_name(), "/dev/cu.wchusbserial1430");
    EXPECT_EQ(window.board_serials(), (QStringList{"S1420", "S1430"}));
    // Detecting again still starts a fresh reading of the chosen board, and that reading must
    // complete.
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));
}

// The doctor's findings in order, and the status text and kind that the controller must choose
// from them.
struct DiagnosisCase {
    const char* why;
    std::vector<doctor::Finding> findings;
    const char* status_text;
    int status_kind;
};

class DiagnosisTest : public ControllerTest, public ::testing::WithParamInterface<DiagnosisCase> {};

TEST_P(DiagnosisTest, PutsTheDoctorsFirstFindingInTheStatusLineFromAWorker) {
    // A prior success state and the text avant let the test wait until the diagnosis has replaced
    // them.
    window.set_status_kind(ui::STATUS_SUCCESS);
    window.set_status_text("avant");
    board->findings = GetParam().findings;

    controller->discover_board();

    // The diagnosis result is posted back from a worker, so the test pumps events until the
    // placeholder text changes.
    ASSERT_TRUE(pump_until([&] { return window.status_text() != "avant"; }));
    EXPECT_EQ(window.status_text(), q(GetParam().status_text));
    EXPECT_EQ(window.status_kind(), GetParam().status_kind);
    EXPECT_EQ(window.device_status(), q(NO_BOARD_TEXT)) << "the device line stays discovery's";
    // No ports are set, so discovery finds nothing and starts the doctor exactly once.
    ASSERT_EQ(board->diagnosed_on.size(), 1u);
    // The fake records the thread the doctor ran on; it must differ from the test's thread, which
    // runs the event loop.
    EXPECT_NE(board->diagnosed_on[0], std::this_thread::get_id()) << "/proc is read off the UI";
}

const doctor::Finding NOTHING_PLUGGED{doctor::Severity::Notice, doctor::NOTHING_PLUGGED_IN};
const doctor::Finding RULE_ABSENT{doctor::Severity::Notice, "Règle udev absente."};

// The order the cases prove: nothing plugged in, or only other adapters, wins over any problem and
// is shown in the neutral tone. Otherwise a Problem wins over earlier Notices and is shown as an
// error.
INSTANTIATE_TEST_SUITE_P(
    Discovery, DiagnosisTest,
    ::testing::Values(
        DiagnosisCase{"a problem wins over an earlier notice and is shown as an error",
                      {RULE_ABSENT,
                       {doctor::Severity::Ok, "ModemManager ne tourne pas."},
                       {doctor::Severity::Problem, "brltty s'est emparé du CH340."}},
                      "brltty s'est emparé du CH340.",
                      ui::STATUS_ERROR},
        DiagnosisCase{"nothing plugged in is said in the neutral tone",
                      {{doctor::Severity::Ok, "ModemManager ne tourne pas."}, NOTHING_PLUGGED},
                      doctor::NOTHING_PLUGGED_IN,
                      ui::STATUS_NEUTRAL},
        // The machine's other faults matter only once there is a TOVEX to use.
        DiagnosisCase{"nothing plugged in wins over a later problem",
                      {NOTHING_PLUGGED,
                       {doctor::Severity::Notice, "Aucun TOVEX identifié."},
                       {doctor::Severity::Problem, "ModemManager tourne : installez la règle."},
                       RULE_ABSENT},
                      doctor::NOTHING_PLUGGED_IN,
                      ui::STATUS_NEUTRAL},
        DiagnosisCase{"only other adapters plugged in wins over a problem, in the neutral tone",
                      {{doctor::Severity::Problem, "ModemManager tourne : installez la règle."},
                       {doctor::Severity::Notice, doctor::ONLY_OTHER_ADAPTERS},
                       {doctor::Severity::Notice, "Aucun TOVEX identifié parmi les ports USB."}},
                      doctor::ONLY_OTHER_ADAPTERS,
                      ui::STATUS_NEUTRAL}),
    ByWhy{});

TEST_F(ControllerTest, ADiagnosisOvertakenByAFoundBoardLeavesTheStatusAlone) {
    window.set_status_text("avant");
    board->findings = {{doctor::Severity::Problem, "brltty s'est emparé du CH340."}};
    board->diagnose_gate = std::make_shared<Gate>();
    controller->discover_board();  // nothing found: the doctor starts
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    controller->discover_board();  // the TOVEX is found while the doctor still reads

    board->diagnose_gate->open();
    // Waits for both the diagnosis to end and the reading to finish; diagnoses_ended is a counter
    // shared with the worker and read through a pointer.
    ASSERT_TRUE(pump_until([&] { return *board->diagnoses_ended == 1 && window.info_ready(); }));
    // One more pass, so that any result the doctor posted is handled before the check.
    QCoreApplication::processEvents();
    // The reading of the board found cleared the line; the stale finding
    // does not come back.
    EXPECT_EQ(window.status_text(), q(ui::INITIAL_STATUS_TEXT));
    EXPECT_TRUE(window.device_connected());
}

// The environment variables the fake reports as set, and whether the driver demo is the one
// expected to show.
struct DemoCase {
    const char* why;
    std::set<std::string> environment;
    bool expect_driver_demo;
};

class DemoTest : public ControllerTest, public ::testing::WithParamInterface<DemoCase> {};

// In either demonstration, discovery neither lists ports nor starts a board job, even with a
// programmer available.
TEST_P(DemoTest, NeitherEnumeratesNorStartsAJob) {
    board->environment = GetParam().environment;
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    controller->discover_board();
    QCoreApplication::processEvents();
    EXPECT_EQ(board->list_ports_calls, 0);
    EXPECT_TRUE(board->seen().empty());
    // The two flags are opposite: the driver demo shows a missing driver and no device, while the
    // board demo shows a connected device.
    EXPECT_EQ(window.driver_missing(), GetParam().expect_driver_demo);
    EXPECT_EQ(window.device_connected(), !GetParam().expect_driver_demo);
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, DemoTest,
    ::testing::Values(DemoCase{"driver demo alone", {DEMO_DRIVER_VARIABLE}, true},
                      DemoCase{"board demo alone", {DEMO_VARIABLE}, false},
                      DemoCase{"the driver demo wins over the board demo",
                               {DEMO_VARIABLE, DEMO_DRIVER_VARIABLE},
                               true}),
    ByWhy{});

// The driver demo also clears a board shown as connected and read, and sets the driver page and
// the macOS hint.
TEST_F(ControllerTest, DriverDemoShowsTheHintAndTheDownloadPage) {
    window.set_device_connected(true);
    window.set_info_ready(true);
    board->environment = {DEMO_DRIVER_VARIABLE};
    controller->discover_board();
    EXPECT_FALSE(window.device_connected());
    EXPECT_FALSE(window.info_ready());
    EXPECT_TRUE(window.driver_missing());
    EXPECT_EQ(window.driver_url(), "https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html");
    EXPECT_EQ(window.device_status(),
              "Bruiteur détecté, mais le pilote du programmateur TOVEX est requis sur macOS pour "
              "la gestion des sons. Installez-le, puis rebranchez l'appareil.");
}

TEST_F(ControllerTest, BoardDemoWritesItsTableInOrderAndLeavesTheStatusAlone) {
    // Start from values that all differ from the demonstration's, so that
    // every write shows up as a change.
    window.set_driver_missing(true);
    window.set_status_kind(3);
    window.set_status_text("avant");
    window.set_busy(true);
    window.set_progress(0.3f);
    board->environment = {DEMO_VARIABLE};
    // Records the names of window properties in the order they change from here on.
    ChangeLog log(window);

    controller->discover_board();

    // The order itself is tested. status_text, status_kind, busy and progress are absent, so the
    // demo leaves them as set above.
    const std::vector<std::string> expected = {
        "device_connected", "info_ready",  "driver_missing", "port_name",  "device_status",
        "memory_fraction",  "memory_text", "sounds",         "sound_count"};
    EXPECT_EQ(log.names, expected);
    EXPECT_EQ(window.port_name(), "COM3");
    EXPECT_EQ(window.device_status(), "Bruiteur KXV-A4611C98 · 2 son(s)");
    EXPECT_EQ(window.memory_fraction(), 0.05f);
    // 6.4 s used plus 119.6 s free add up to the 126 s total.
    EXPECT_EQ(window.memory_text(),
              "Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)");
    EXPECT_EQ(window.sounds(),
              (QStringList{"FT0019_H14.wav  ·  3.5 s", "FT0020_H19.wav  ·  2.5 s"}));
    EXPECT_EQ(window.sound_count(), 2);
    EXPECT_TRUE(window.device_connected());
    EXPECT_TRUE(window.info_ready());
}

}  // namespace
}  // namespace tovexa::app::testing
