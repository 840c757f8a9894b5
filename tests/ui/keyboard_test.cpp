/*
 * Drives the window from the keyboard and checks where focus goes and which requests the
 * controller receives. The format confirmation keeps Tab between its two buttons and hands focus
 * back to format_button, and the formatting overlay holds every key. Focus returns after an
 * operation, Tab reaches buttons even under a text-controls-only platform setting, and shortcuts
 * act only when their control would. Requests counts every contract signal by name, so a test can
 * compare the whole map against the single request it expects.
 */
#include <QStyleHints>
#include <map>
#include <memory>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// Walks the parent chain upward; true when layer is the item itself or any ancestor, false for a
// null item.
bool inside(QQuickItem* item, QQuickItem* layer) {
    for (; item != nullptr; item = item->parentItem())
        if (item == layer)
            return true;
    return false;
}

// Counts every request the window makes of the controller.
class Requests {
public:
    explicit Requests(MainWindow& contract) {
        const std::pair<const char*, void (MainWindow::*)()> requests[] = {
            {"detect", &MainWindow::detect},
            {"browse_audio", &MainWindow::browse_audio},
            {"write_sound", &MainWindow::write_sound},
            {"format_memory", &MainWindow::format_memory},
            {"flash_firmware", &MainWindow::flash_firmware},
            {"download_driver", &MainWindow::download_driver},
            {"browse_firmware", &MainWindow::browse_firmware},
            {"listen", &MainWindow::listen},
        };
        // Each signal gets a counter lambda that keeps the name as a std::string, used as the map
        // key.
        for (const auto& [name, signal] : requests)
            QObject::connect(&contract, signal, [this, name = std::string(name)] { ++made[name]; });
        // choose_board and drop_audio carry arguments, so they are connected separately with
        // lambdas that ignore them.
        QObject::connect(&contract, &MainWindow::choose_board,
                         [this](int) { ++made["choose_board"]; });
        QObject::connect(&contract, &MainWindow::drop_audio,
                         [this](const QList<QUrl>&) { ++made["drop_audio"]; });
    }
    // An entry appears at the first emission, or at the first lookup through operator[], which
    // inserts a zero.
    std::map<std::string, int> made;
};

TEST_F(WindowTest, DialogTakesTheFocusOnAnnulerAndTabStaysBetweenItsButtons) {
    show_board();
    focus("format_button");
    press(Qt::Key_Space);
    ASSERT_TRUE(visible("confirm_dialog"));
    // Opening the dialog puts the focus on « Annuler », not on the erasing button.
    EXPECT_EQ(focused(), item("cancel_button"));
    EXPECT_TRUE(focused()->property("visualFocus").toBool()) << "the focus frame shows";

    const std::pair<Qt::Key, const char*> steps[] = {{Qt::Key_Tab, "erase_button"},
                                                     {Qt::Key_Tab, "cancel_button"},
                                                     {Qt::Key_Backtab, "erase_button"},
                                                     {Qt::Key_Backtab, "cancel_button"}};
    for (const auto& [key, expected] : steps) {
        press(key);
        EXPECT_EQ(focused(), item(expected)) << expected;
    }
    // Thirty mixed presses, every third a Backtab, must never let the focus leave the dialog's two
    // buttons.
    for (int i = 0; i < 30; ++i) {
        press(i % 3 == 0 ? Qt::Key_Backtab : Qt::Key_Tab);
        EXPECT_TRUE(focused() == item("cancel_button") || focused() == item("erase_button"))
            << "press " << i << " reached " << focused();
    }
}

// A dialog key case: tabs is how many Tab presses come before key, and formats is how many
// format_memory requests must result, 0 or 1.
struct DialogKeyCase {
    const char* why;
    int tabs;  // from "Annuler"
    Qt::Key key;
    int formats;
};

class DialogKeyTest : public WindowTest, public ::testing::WithParamInterface<DialogKeyCase> {};

// Whatever key closes the dialog, the focus must land back on format_button.
TEST_P(DialogKeyTest, ClosesAndGivesTheFocusBack) {
    show_board();
    Requests requests(contract);
    click("format_button");
    for (int i = 0; i < GetParam().tabs; ++i)
        press(Qt::Key_Tab);
    press(GetParam().key);
    EXPECT_FALSE(visible("confirm_dialog"));
    EXPECT_EQ(requests.made["format_memory"], GetParam().formats);
    EXPECT_EQ(focused(), item("format_button"));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, DialogKeyTest,
    ::testing::Values(DialogKeyCase{"Escape is Annuler", 0, Qt::Key_Escape, 0},
                      DialogKeyCase{"Enter alone does not erase", 0, Qt::Key_Return, 0},
                      DialogKeyCase{"keypad Enter alone does not erase", 0, Qt::Key_Enter, 0},
                      DialogKeyCase{"Space on Annuler", 0, Qt::Key_Space, 0},
                      DialogKeyCase{"Enter on Tout effacer", 1, Qt::Key_Return, 1},
                      DialogKeyCase{"Space on Tout effacer", 1, Qt::Key_Space, 1},
                      DialogKeyCase{"Escape from Tout effacer cancels", 1, Qt::Key_Escape, 0}),
    ByWhy{});

TEST_F(WindowTest, NothingBehindTheFormattingOverlayTakesTheFocusOrAKey) {
    show_board();
    contract.set_audio_path("/a.wav");
    // What the controller does when the format starts and ends.
    QObject::connect(&contract, &MainWindow::format_memory, [&] {
        contract.set_busy(true);
        contract.set_formatting(true);
    });
    // Return opens the confirmation, Tab moves to the erasing button and Return confirms; the
    // lambda above then marks the contract busy and formatting, which shows the overlay.
    focus("format_button");
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    ASSERT_TRUE(visible("formatting_overlay"));

    // Counting starts once the overlay is up, so the format request made above is not counted.
    Requests requests(contract);
    const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space, Qt::Key_Return,
                            Qt::Key_Escape};
    // Forty presses cycle through the five keys eight times; the focus must stay inside the
    // overlay and no request may be made.
    for (int i = 0; i < 40; ++i) {
        press(keys[i % std::size(keys)]);
        EXPECT_TRUE(inside(focused(), item("formatting_overlay")))
            << "press " << i << " reached " << focused();
    }
    EXPECT_TRUE(requests.made.empty());
    EXPECT_TRUE(visible("formatting_overlay"));

    // Ending the format hides the overlay and gives the focus back to the control that started it.
    contract.set_busy(false);
    contract.set_formatting(false);
    settle();
    EXPECT_EQ(focused(), item("format_button"));
}

TEST_F(WindowTest, FocusAndItsFrameComeBackAfterAnOperation) {
    show_board();
    contract.set_audio_path("/a.wav");
    settle();
    focus("write_button");
    press(Qt::Key_Return);
    contract.set_busy(true);
    settle();
    // While busy the focus leaves write_button; after the operation both the focus and its visible
    // frame must come back.
    EXPECT_NE(focused(), item("write_button"));
    contract.set_busy(false);
    settle();
    EXPECT_EQ(focused(), item("write_button"));
    EXPECT_TRUE(item("write_button")->findChild<QQuickItem*>("focus_frame")->isVisible());
}

TEST(KeyboardNavigationTest, TabReachesButtonsWhereThePlatformWouldNot) {
    QStyleHints* hints = QGuiApplication::styleHints();
    hints->setTabFocusBehavior(Qt::TabFocusTextControls);  // macOS by default
    // Puts the all-controls setting back when the test ends, even after a failed assertion, so
    // later tests run with Tab reaching every control.
    const auto restore = std::unique_ptr<QStyleHints, void (*)(QStyleHints*)>(
        hints, [](QStyleHints* h) { h->setTabFocusBehavior(Qt::TabFocusAllControls); });
    // A plain TEST with its own contract, engine and window, so the hint is already in force when
    // the window loads.
    MainWindow contract;
    QQmlEngine engine;
    auto window = load_main_window(engine, contract);
    ASSERT_TRUE(window) << window.error();
    (*window)->show();
    (*window)->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->get()));
    QTest::keyClick(window->get(), Qt::Key_Tab);
    QQuickItem* focused = (*window)->activeFocusItem();
    // One Tab from the window's start must reach detect_button; a null focus item compares as an
    // empty name.
    EXPECT_EQ(focused != nullptr ? focused->objectName() : QString(), "detect_button");
}

// A shortcut case: the board and dialog state as in the other tables, the key as a standard key or
// a portable string, the expected request, and the tab index expected afterwards.
struct ShortcutCase {
    const char* why;
    bool connected, busy, dialog;
    QKeySequence::StandardKey standard;  // UnknownKey: `portable` instead
    const char* portable;
    const char* request;  // the one made, or none
    int tab;
};

class ShortcutTest : public WindowTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutTest, ActsOnlyWhenItsControlWould) {
    const ShortcutCase& c = GetParam();
    contract.set_device_connected(c.connected);
    contract.set_info_ready(c.connected);
    contract.set_busy(c.busy);
    window->setProperty("format_confirm_open", c.dialog);
    settle();
    Requests requests(contract);
    // A standard key takes the platform's binding, so Open and Refresh follow the system;
    // otherwise the portable text, such as Ctrl+2, is parsed.
    const QKeySequence keys = c.standard != QKeySequence::UnknownKey
                                  ? QKeySequence(c.standard)
                                  : QKeySequence(QString::fromLatin1(c.portable));
    // A standard key with no binding on this platform, or text that does not parse, fails the case
    // instead of pressing nothing.
    ASSERT_FALSE(keys.isEmpty());
    QTest::keySequence(window.get(), keys);
    settle();

    std::map<std::string, int> expected;
    if (c.request != nullptr)
        expected[c.request] = 1;
    // Comparing whole maps also catches any extra request, not only a missing one.
    EXPECT_EQ(requests.made, expected);
    EXPECT_EQ(window->property("current_tab").toInt(), c.tab);
}

constexpr auto NONE = QKeySequence::UnknownKey;

// Tab switching goes through while busy but not behind the dialog, where Ctrl+2 leaves current_tab
// at 0.
INSTANTIATE_TEST_SUITE_P(
    Shortcut, ShortcutTest,
    ::testing::Values(
        ShortcutCase{"Open chooses a file", true, false, false, QKeySequence::Open, "",
                     "browse_audio", 0},
        ShortcutCase{"Open without a board", false, false, false, QKeySequence::Open, "", nullptr,
                     0},
        ShortcutCase{"Open while busy", true, true, false, QKeySequence::Open, "", nullptr, 0},
        ShortcutCase{"Open behind the dialog", true, false, true, QKeySequence::Open, "", nullptr,
                     0},
        ShortcutCase{"Refresh detects", false, false, false, QKeySequence::Refresh, "", "detect",
                     0},
        ShortcutCase{"F5 detects", false, false, false, NONE, "F5", "detect", 0},
        ShortcutCase{"F5 while busy", true, true, false, NONE, "F5", nullptr, 0},
        ShortcutCase{"F5 behind the dialog", true, false, true, NONE, "F5", nullptr, 0},
        ShortcutCase{"Ctrl+2 shows Firmware", false, false, false, NONE, "Ctrl+2", nullptr, 1},
        ShortcutCase{"tabs switch while busy", true, true, false, NONE, "Ctrl+2", nullptr, 1},
        ShortcutCase{"Ctrl+2 behind the dialog", true, false, true, NONE, "Ctrl+2", nullptr, 0}),
    ByWhy{});

TEST_F(WindowTest, Ctrl1ComesBackToSounds) {
    // Starting from tab index 1, Ctrl+1 must bring current_tab back to 0.
    window->setProperty("current_tab", 1);
    settle();
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(window->property("current_tab").toInt(), 0);
}

}  // namespace
}  // namespace tovexa::ui::testing
