/*
 * Drives the main window through the MainWindow contract and checks what its QML items show: which
 * controls are enabled or visible in each state, the colours of the device line and status box,
 * how progress is written, the first texts, the firmware tab, the sound list, the typed path and
 * the signal each button emits. Each test sets properties on contract, calls settle(), then looks
 * items up by object name, so renaming an item or a property breaks these tests. Most are
 * parameterised on a case struct whose why field names the row. The colour test changes the
 * application palette and restores it in TearDown.
 */
#include <QPalette>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// gtest takes ownership of the environment and sets it up before the first test; the pointer is
// kept only so the registration runs during static initialisation.
[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Defaults give the start state, so a row lists only leading fields: {false, true, true, "/a.wav",
// 0, false, true} reaches the seventh, reading, and leaves flashing false.
struct State {
    bool busy = false;
    bool connected = false;
    bool info_ready = false;
    const char* audio_path = "";
    int sound_count = 0;
    bool driver_missing = false;
    bool reading = false;
    bool flashing = false;
};

// Expected enabled state of each action in this order; browse also covers firmware_browse_button.
struct Enabled {
    bool detect, field, browse, write, format, flash;
};

// limit_notice and driver_button are expected visibilities, and flash_text is the flash button's
// label.
struct EnablingCase {
    const char* why;
    State state;
    Enabled enabled;
    bool limit_notice;
    bool driver_button;
    const char* flash_text;
};

class EnablingTest : public WindowTest, public ::testing::WithParamInterface<EnablingCase> {};

// Every State field is applied, defaults included, so each row stands alone; the driver button and
// both tabs stay enabled in every row, and only the driver button's visibility changes.
TEST_P(EnablingTest, ControlsFollowTheState) {
    const EnablingCase& c = GetParam();
    contract.set_busy(c.state.busy);
    contract.set_device_connected(c.state.connected);
    contract.set_info_ready(c.state.info_ready);
    contract.set_audio_path(q(c.state.audio_path));
    contract.set_sound_count(c.state.sound_count);
    contract.set_driver_missing(c.state.driver_missing);
    contract.set_reading(c.state.reading);
    contract.set_flashing(c.state.flashing);
    settle();

    EXPECT_EQ(enabled("detect_button"), c.enabled.detect);
    EXPECT_EQ(enabled("audio_field"), c.enabled.field);
    EXPECT_EQ(enabled("browse_button"), c.enabled.browse);
    EXPECT_EQ(enabled("write_button"), c.enabled.write);
    EXPECT_EQ(enabled("format_button"), c.enabled.format);
    EXPECT_EQ(enabled("flash_button"), c.enabled.flash);
    EXPECT_EQ(enabled("firmware_browse_button"), c.enabled.browse) << "a file's choice's rule";
    EXPECT_EQ(visible("limit_notice"), c.limit_notice);
    EXPECT_EQ(visible("driver_button"), c.driver_button);
    EXPECT_TRUE(enabled("driver_button"));
    EXPECT_TRUE(enabled("sounds_tab"));
    EXPECT_TRUE(enabled("firmware_tab"));
    EXPECT_EQ(text("flash_button"), q(c.flash_text));
}

// The flash button's label at rest and during a flash.
constexpr const char* FLASH = "Flasher le firmware";
constexpr const char* FLASHING = "Programmation…";

// As the rows show, write needs a connection, a non-empty path (two spaces count), fewer than
// three sounds and no reading, but not info_ready; format needs info_ready; flash needs a
// connection; busy disables everything, detect included, while a reading spares detect, the field
// and browse; the notice depends on the count alone, with five and no device showing it.
INSTANTIATE_TEST_SUITE_P(Window, EnablingTest,
                         ::testing::Values(EnablingCase{"start: only Détecter",
                                                        {},
                                                        {true, false, false, false, false, false},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"board read, no file",
                                                        {false, true, true, "", 2},
                                                        {true, true, true, false, true, true},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"board read with a file",
                                                        {false, true, true, "/a.wav", 2},
                                                        {true, true, true, true, true, true},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"a path of spaces is not empty",
                                                        {false, true, true, "  ", 0},
                                                        {true, true, true, true, true, true},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"three sounds: no writing, notice shown",
                                                        {false, true, true, "/a.wav", 3},
                                                        {true, true, true, false, true, true},
                                                        true,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"information not read: no format",
                                                        {false, true, false, "/a.wav", 0},
                                                        {true, true, true, true, false, true},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"busy disables every action",
                                                        {true, true, true, "/a.wav", 0},
                                                        {false, false, false, false, false, false},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"a flash names itself",
                                                        {true, true, true, "/a.wav", 0, false,
                                                         false, true},
                                                        {false, false, false, false, false, false},
                                                        false,
                                                        false,
                                                        FLASHING},
                                           EnablingCase{"a reading: nothing acts on the board",
                                                        {false, true, true, "/a.wav", 0, false,
                                                         true},
                                                        {true, true, true, false, false, false},
                                                        false,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"the notice does not need a device",
                                                        {false, false, false, "", 5},
                                                        {true, false, false, false, false, false},
                                                        true,
                                                        false,
                                                        FLASH},
                                           EnablingCase{"driver missing shows its button",
                                                        {false, false, false, "", 0, true},
                                                        {true, false, false, false, false, false},
                                                        false,
                                                        true,
                                                        FLASH}),
                         ByWhy{});

// The three flags set the device line's state; light and dark are its expected colour in each
// appearance.
struct DeviceColourCase {
    const char* why;
    bool driver_missing, connected, info_ready;
    const char* light;  // darker shades that reach 4.5:1 on a light window
    const char* dark;   // the colours as given, which reach it on a dark one
};

class DeviceColourTest : public WindowTest,
                         public ::testing::WithParamInterface<DeviceColourCase> {
protected:
    // Puts back a default palette; otherwise the dark one would carry into every later test in the
    // process.
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }
};

// The rows fix the rule order: a missing driver wins over everything, then connected with info
// gives green, connected alone gives amber, and no connection gives grey even with info_ready; the
// missing driver's amber is the same as the unread board's.
TEST_P(DeviceColourTest, FirstMatchingRuleWinsInEachAppearance) {
    contract.set_driver_missing(GetParam().driver_missing);
    contract.set_device_connected(GetParam().connected);
    contract.set_info_ready(GetParam().info_ready);
    settle();
    EXPECT_EQ(colour("device_line"), QColor(GetParam().light)) << "light";
    // The system turning dark: the style's window colour follows.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor("#323232"));
    dark.setColor(QPalette::WindowText, QColor("#FFFFFF"));
    QGuiApplication::setPalette(dark);
    settle();
    EXPECT_EQ(colour("device_line"), QColor(GetParam().dark)) << "dark";
}

INSTANTIATE_TEST_SUITE_P(
    Window, DeviceColourTest,
    ::testing::Values(
        DeviceColourCase{"nothing identified: grey", false, false, false, "#586675", "#AEB8C2"},
        DeviceColourCase{"driver missing beats not connected", true, false, false, "#8E5A07",
                         "#F7B955"},
        DeviceColourCase{"driver missing beats shown info", true, true, true, "#8E5A07",
                         "#F7B955"},
        DeviceColourCase{"board shown: green", false, true, true, "#1C752B", "#69DB7C"},
        DeviceColourCase{"identified, not read: amber", false, true, false, "#8E5A07", "#F7B955"},
        DeviceColourCase{"info without a device stays grey", false, false, true, "#586675",
                         "#AEB8C2"}),
    ByWhy{});

// kind is the raw number given to set_status_kind; the colours are expected on status_box and
// status_label.
struct StatusCase {
    const char* why;
    int kind;
    const char* background;
    const char* text;
};

class StatusColourTest : public WindowTest, public ::testing::WithParamInterface<StatusCase> {};

// Kind 1 and the unknown 7 both give the neutral colours, so only 2 and 3 carry tones of their
// own; the text must show unchanged whatever the tone.
TEST_P(StatusColourTest, ToneFollowsTheKind) {
    contract.set_status_kind(GetParam().kind);
    contract.set_status_text("x");
    settle();
    EXPECT_EQ(colour("status_box"), QColor(GetParam().background));
    EXPECT_EQ(colour("status_label"), QColor(GetParam().text));
    EXPECT_EQ(text("status_label"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Window, StatusColourTest,
    ::testing::Values(StatusCase{"neutral", 0, "#F5F7FA", "#3E4C59"},
                      StatusCase{"working shows neutral", 1, "#F5F7FA", "#3E4C59"},
                      StatusCase{"success", 2, "#E3F9E5", "#207227"},
                      StatusCase{"error", 3, "#FBEAE5", "#CF1124"},
                      StatusCase{"unknown kind shows neutral", 7, "#F5F7FA", "#3E4C59"}),
    ByWhy{});

// One progress value feeds both bars, so each row compares one number's rendering on both tabs.
struct ProgressCase {
    const char* why;
    bool busy;
    float progress;
    const char* sounds_text;
    const char* firmware_text;
};

class ProgressTextTest : public WindowTest, public ::testing::WithParamInterface<ProgressCase> {};

// 0.424 shows 42 % and 0.426 shows 43 %, so the label rounds to nearest; 1.5 shows 150 %, so
// nothing caps it. With busy false only the sounds label is empty, while the firmware label still
// reads its value, 0 % at rest.
TEST_P(ProgressTextTest, NearestWholePercent) {
    contract.set_busy(GetParam().busy);
    contract.set_progress(GetParam().progress);
    contract.set_flash_progress(GetParam().progress);
    settle();
    EXPECT_EQ(text("sounds_progress_text"), q(GetParam().sounds_text));
    EXPECT_EQ(text("firmware_progress_text"), q(GetParam().firmware_text));
}

INSTANTIATE_TEST_SUITE_P(
    Window, ProgressTextTest,
    ::testing::Values(ProgressCase{"start", false, 0.0f, "", "0 %"},
                      ProgressCase{"rounds down", true, 0.424f, "42 %", "42 %"},
                      ProgressCase{"rounds up", true, 0.426f, "43 %", "43 %"},
                      ProgressCase{"full", true, 1.0f, "100 %", "100 %"},
                      ProgressCase{"not clamped", true, 1.5f, "150 %", "150 %"},
                      ProgressCase{"idle hides it in Sons only", false, 0.426f, "", "43 %"}),
    ByWhy{});

// Read before any property is set: widths are exact while heights are lower bounds, tab 0 holds
// the sound controls, and no format confirmation is open.
TEST_F(WindowTest, StartsWithItsInitialTexts) {
    EXPECT_EQ(window->title(), "Tovexa — Ridodore do Rivud 24O");
    EXPECT_EQ(window->width(), 600);
    EXPECT_GE(window->height(), 540);
    EXPECT_EQ(window->minimumWidth(), 520);
    EXPECT_GE(window->minimumHeight(), 480);
    EXPECT_EQ(text("device_line"),
              "Aucun appareil détecté. Branchez le bruiteur, puis cliquez sur Détecter.");
    EXPECT_EQ(text("memory_line"), "Mémoire : —");
    EXPECT_EQ(text("status_label"), "Prêt.");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->icon().isNull(); }))
        << "the icon comes with the first frame";
    EXPECT_EQ(window->property("current_tab").toInt(), 0);
    EXPECT_FALSE(window->property("format_confirm_open").toBool());
}

// notice_shown is whether the notice item must be visible; line and notice are the texts passed in
// and read back.
struct FirmwareTabCase {
    const char* why;
    const char* line;
    const char* notice;
    bool notice_shown;
};

class FirmwareTabTest : public WindowTest, public ::testing::WithParamInterface<FirmwareTabCase> {};

// Tab 1 holds the firmware controls; the notice's text is read back even when hidden, and it uses
// the light amber #8E5A07, the same as the device line's amber.
TEST_P(FirmwareTabTest, ShowsTheImageLineAndTheStandInNotice) {
    window->setProperty("current_tab", 1);
    contract.set_firmware_line(q(GetParam().line));
    contract.set_standin_notice(q(GetParam().notice));
    settle();
    EXPECT_EQ(text("firmware_line"), q(GetParam().line));
    EXPECT_EQ(visible("standin_notice"), GetParam().notice_shown);
    EXPECT_EQ(text("standin_notice"), q(GetParam().notice));
    EXPECT_EQ(colour("standin_notice"), QColor("#8E5A07"));  // light appearance
    EXPECT_EQ(text("firmware_browse_button"), q("Choisir un firmware…"));
}

INSTANTIATE_TEST_SUITE_P(
    Window, FirmwareTabTest,
    ::testing::Values(FirmwareTabCase{"the maker's image built in: no notice",
                                      "Firmware intégré : 9068 octets, CRC-32 0A1B2C3D", "", false},
                      FirmwareTabCase{"the stand-in built in: its notice under the explanation",
                                      "Firmware intégré : 24972 octets, CRC-32 0A1B2C3D",
                                      "Ce logiciel ne contient qu'un firmware de remplacement.",
                                      true}),
    ByWhy{});

// The list's count follows the number of strings given to set_sounds.
TEST_F(WindowTest, ListShowsOneRowPerSound) {
    contract.set_sounds({q("a.wav  ·  1.0 s"), q("b.wav  ·  2.0 s")});
    settle();
    EXPECT_EQ(item("sounds_list")->property("count").toInt(), 2);
}

// The connection comes first because audio_field is disabled without one, as the start row of
// EnablingTest shows; each character goes to the window as a key click and reaches the focused
// field, and the typed path alone enables write, without info_ready.
TEST_F(WindowTest, TypingIntoTheFileFieldSetsThePath) {
    contract.set_device_connected(true);
    settle();
    click("audio_field");
    for (char c : std::string("/s.wav"))
        QTest::keyClick(window.get(), c);
    settle();
    EXPECT_EQ(contract.audio_path(), "/s.wav");
    EXPECT_TRUE(enabled("write_button"));
    // Setting the property afterwards checks the other direction, from property to field.
    contract.set_audio_path("/autre.mp3");
    settle();
    EXPECT_EQ(text("audio_field"), "/autre.mp3") << "the field follows the property";
}

// signal is the MainWindow member the click must emit; tab is the current_tab to select first, 1
// for the firmware buttons.
struct ButtonCase {
    const char* why;
    const char* button;
    void (MainWindow::*signal)();
    int tab;
};

class ButtonSignalTest : public WindowTest, public ::testing::WithParamInterface<ButtonCase> {};

// Every condition the buttons need is set, driver_missing included so that driver_button shows;
// the counter is connected before the click, and exactly one emission is expected.
TEST_P(ButtonSignalTest, ClickInvokesItsCallback) {
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    contract.set_driver_missing(true);
    contract.set_audio_path("/a.wav");
    window->setProperty("current_tab", GetParam().tab);
    settle();
    int calls = 0;
    QObject::connect(&contract, GetParam().signal, [&] { ++calls; });
    click(GetParam().button);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ButtonSignalTest,
    ::testing::Values(ButtonCase{"detect", "detect_button", &MainWindow::detect, 0},
                      ButtonCase{"browse", "browse_button", &MainWindow::browse_audio, 0},
                      ButtonCase{"write", "write_button", &MainWindow::write_sound, 0},
                      ButtonCase{"flash", "flash_button", &MainWindow::flash_firmware, 1},
                      ButtonCase{"choose a firmware", "firmware_browse_button",
                                 &MainWindow::browse_firmware, 1},
                      ButtonCase{"driver page", "driver_button", &MainWindow::download_driver, 0}),
    ByWhy{});

}  // namespace
}  // namespace tovexa::ui::testing
