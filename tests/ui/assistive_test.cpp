// What screen readers and the pointer are told: names, roles, focus frames
// and the reason a control is disabled.

#include <QAccessible>
#include <functional>
#include <set>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// Returns the interface Qt's accessibility layer gives screen readers for this item; the tests
// read names, roles and descriptions from it.
QAccessibleInterface* accessible(QQuickItem* item) {
    return QAccessible::queryAccessibleInterface(item);
}

// findChild searches all descendants, so the frame may sit at any depth; a control with no child
// named focus_frame never counts as showing one.
bool frame_shown(QQuickItem* control) {
    const auto* frame = control->findChild<QQuickItem*>(QStringLiteral("focus_frame"));
    return frame != nullptr && frame->isVisible();
}

TEST_F(WindowTest, EveryControlTabReachesIsNamedAndShowsItsFrame) {
    // A connected, read board with a driver missing, a chosen file and listening possible: the
    // state in which the controls of the expected set below are all meant to be reachable.
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    contract.set_driver_missing(true);
    contract.set_audio_path("/a.wav");
    contract.set_can_listen(true);
    settle();

    std::set<QString> reached;
    // Each tab is walked on its own, and both feed one shared set of names.
    for (int tab : {0, 1}) {
        window->setProperty("current_tab", tab);
        settle();
        QQuickItem* first = nullptr;
        // The loop ends when focus comes back to the first stop; the cap of 40 presses keeps a
        // chain that never cycles from running forever.
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab);
            QQuickItem* stop = focused();
            ASSERT_NE(stop, nullptr);
            // Seeing the first stop again means focus has gone once round the whole chain.
            if (stop == first)
                break;
            // Only the first stop is remembered; later stops leave it as it is.
            first = first != nullptr ? first : stop;
            // The set drops duplicates, so a control reached on both tabs counts once.
            reached.insert(stop->objectName());
            QAccessibleInterface* iface = accessible(stop);
            ASSERT_NE(iface, nullptr) << stop;
            // Each stop needs a non-empty accessible name, a real role and a visible frame; the
            // item is streamed into the message so a failure names it.
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << stop;
            EXPECT_NE(iface->role(), QAccessible::NoRole) << stop;
            EXPECT_TRUE(frame_shown(stop)) << stop;
        }
    }
    const std::set<QString> controls = {
        "detect_button", "driver_button",          "sounds_tab",    "firmware_tab",
        "audio_field",   "browse_button",          "write_button",  "format_button",
        "flash_button",  "firmware_browse_button", "normalize_box", "trim_silence_box",
        "listen_button"};
    // Equality, not inclusion: an extra control in the tab chain fails the test as surely as a
    // missing one.
    EXPECT_EQ(reached, controls);

    // MouseFocusReason stands for focus given by a click, which must leave the frame hidden.
    item("detect_button")->forceActiveFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(frame_shown(item("detect_button"))) << "a click shows no frame";
}

// One state change, applied to the window contract, and the role and name the item must show
// afterwards.
struct AnnouncedCase {
    const char* why;
    const char* object;
    QAccessible::Role role;
    std::function<void(MainWindow&)> change;
    const char* name;
};

class AnnouncedTest : public WindowTest, public ::testing::WithParamInterface<AnnouncedCase> {};

// Qt tells screen readers that a name changed; the name must carry the news.
TEST_P(AnnouncedTest, NameFollowsTheState) {
    const AnnouncedCase& c = GetParam();
    // The change goes through the contract's setters; settle lets the bindings update before the
    // accessible name is read.
    c.change(contract);
    settle();
    QAccessibleInterface* iface = accessible(item(c.object));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), q(c.name));
}

// Percentages are rounded to whole numbers: 0.426 gives 43 %, 5/9 ≈ 0.556 gives 56 %, 0.05 gives 5
// %.
INSTANTIATE_TEST_SUITE_P(
    Accessible, AnnouncedTest,
    ::testing::Values(
        AnnouncedCase{"device line", "device_line", QAccessible::StaticText,
                      [](MainWindow& w) { w.set_device_status(q("Bruiteur K · 1 son(s)")); },
                      "Bruiteur K · 1 son(s)"},
        AnnouncedCase{"memory line", "memory_line", QAccessible::StaticText,
                      [](MainWindow& w) { w.set_memory_text(q("Mémoire : 1.0 s")); },
                      "Mémoire : 1.0 s"},
        AnnouncedCase{"status line", "status_box", QAccessible::StatusBar,
                      [](MainWindow& w) { w.set_status_text(q("Erreur : x")); }, "Erreur : x"},
        AnnouncedCase{"memory gauge", "memory_gauge", QAccessible::ProgressBar,
                      [](MainWindow& w) { w.set_memory_fraction(0.05f); },
                      "Mémoire utilisée : 5 %"},
        AnnouncedCase{"write progress", "sounds_progress", QAccessible::ProgressBar,
                      [](MainWindow& w) { w.set_progress(0.426f); }, "Progression : 43 %"},
        AnnouncedCase{"flash progress", "firmware_progress", QAccessible::ProgressBar,
                      [](MainWindow& w) { w.set_flash_progress(5.0f / 9.0f); }, "Progression : 56 %"}),
    ByWhy{});

// The defaults describe a connected, read board with a file chosen, no sounds stored, a sound that
// fits and nothing to listen to; each case overrides only the fields it names through designated
// initialisers.
struct ReasonState {
    bool busy = false;
    bool connected = true;
    bool info_ready = true;
    const char* audio_path = "/a.wav";
    int sound_count = 0;
    bool fits = true;
    const char* analysis_text = "";
    bool can_listen = false;
    // A non-empty hint outranks every other reason for the listen button, as the no-output case
    // expects.
    const char* listen_hint = "";
};

struct ReasonCase {
    const char* why;
    ReasonState state;
    const char* control;
    const char* reason;  // empty: enabled
};

class ReasonTest : public WindowTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(ReasonTest, DisabledControlSaysWhy) {
    const ReasonState& s = GetParam().state;
    // Every field is set whether or not the case changed it, so the case alone defines the state
    // under test.
    contract.set_busy(s.busy);
    contract.set_device_connected(s.connected);
    contract.set_info_ready(s.info_ready);
    contract.set_audio_path(q(s.audio_path));
    contract.set_sound_count(s.sound_count);
    contract.set_sound_fits(s.fits);
    contract.set_analysis_text(q(s.analysis_text));
    contract.set_can_listen(s.can_listen);
    contract.set_listen_hint(q(s.listen_hint));
    settle();
    QQuickItem* control = item(GetParam().control);
    const QString reason = q(GetParam().reason);
    // One text serves three readers: the why_disabled property, the enabled state (enabled exactly
    // when the reason is empty) and the accessible description.
    EXPECT_EQ(control->property("why_disabled").toString(), reason);
    EXPECT_EQ(control->isEnabled(), reason.isEmpty());
    EXPECT_EQ(accessible(control)->text(QAccessible::Description), reason)
        << "screen readers hear it too";
}

// The reasons must match word for word; NO_FILE is also what the pointer test expects in its tip.
constexpr const char* BUSY = "Une opération est en cours : attendez qu'elle se termine.";
constexpr const char* NO_BOARD =
    "Aucun bruiteur connecté : branchez-le, puis cliquez sur Détecter.";
constexpr const char* FULL =
    "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres.";
constexpr const char* NO_FILE =
    "Choisissez d'abord un fichier audio (Ouvrir… ou glisser-déposer sur la fenêtre).";
constexpr const char* TOO_LONG = "Ce son est trop long pour la mémoire libre du bruiteur.";
constexpr const char* UNREAD =
    "Les informations du bruiteur ne sont pas lues : cliquez sur Détecter.";
constexpr const char* NO_SOUND =
    "Rien à écouter : le fichier n'est pas encore analysé, ou n'a donné aucun son.";
constexpr const char* NO_OUTPUT = "Écoute impossible : cet ordinateur n'a aucune sortie audio.";
// A sample analysis line: once it is set and the sound does not fit, the write button gives this
// line instead of TOO_LONG.
constexpr const char* LINE = "Trop long : 130.2 s pour 119.6 s libres";

// Cases named "X before Y" set both conditions and expect X. For the write button, busy outranks
// no board, no board outranks no file, and three stored sounds outrank both no file and too long.
// Listen stays enabled while busy, and detect needs no board.
INSTANTIATE_TEST_SUITE_P(
    Tooltip, ReasonTest,
    ::testing::Values(
        ReasonCase{"write enabled", {}, "write_button", ""},
        ReasonCase{"write: busy before no board",
                   {.busy = true, .connected = false},
                   "write_button",
                   BUSY},
        ReasonCase{"write: no board before no file",
                   {.connected = false, .audio_path = ""},
                   "write_button",
                   NO_BOARD},
        ReasonCase{"write: 3 sounds before no file",
                   {.audio_path = "", .sound_count = 3},
                   "write_button",
                   FULL},
        ReasonCase{"write: 3 sounds before too long",
                   {.sound_count = 3, .fits = false},
                   "write_button",
                   FULL},
        ReasonCase{"write: no file", {.audio_path = ""}, "write_button", NO_FILE},
        ReasonCase{"write: too long", {.fits = false}, "write_button", TOO_LONG},
        ReasonCase{"write: the line under the file says why",
                   {.fits = false, .analysis_text = LINE},
                   "write_button",
                   LINE},
        ReasonCase{"listen enabled", {.can_listen = true}, "listen_button", ""},
        ReasonCase{"listen: what plays stops even while busy",
                   {.busy = true, .can_listen = true},
                   "listen_button",
                   ""},
        ReasonCase{"listen: no audio output before anything else",
                   {.connected = false, .audio_path = "", .listen_hint = NO_OUTPUT},
                   "listen_button",
                   NO_OUTPUT},
        ReasonCase{"listen: no file", {.audio_path = ""}, "listen_button", NO_FILE},
        ReasonCase{"listen: board not read", {.info_ready = false}, "listen_button", UNREAD},
        ReasonCase{"listen: nothing heard yet", {}, "listen_button", NO_SOUND},
        ReasonCase{"options: busy", {.busy = true}, "normalize_box", BUSY},
        ReasonCase{"options: no board", {.connected = false}, "trim_silence_box", NO_BOARD},
        ReasonCase{"options need no file", {.audio_path = ""}, "normalize_box", ""},
        ReasonCase{"format enabled", {.audio_path = ""}, "format_button", ""},
        ReasonCase{"format: not read", {.info_ready = false}, "format_button", UNREAD},
        ReasonCase{"format: no board", {.connected = false}, "format_button", NO_BOARD},
        ReasonCase{"format: busy", {.busy = true}, "format_button", BUSY},
        ReasonCase{"flash: no board", {.connected = false}, "flash_button", NO_BOARD},
        ReasonCase{"flash: busy", {.busy = true}, "flash_button", BUSY},
        ReasonCase{"flash needs no reading", {.info_ready = false}, "flash_button", ""},
        ReasonCase{"open: no board", {.connected = false}, "browse_button", NO_BOARD},
        ReasonCase{"firmware choice: busy", {.busy = true}, "firmware_browse_button", BUSY},
        ReasonCase{"file field: busy", {.busy = true}, "audio_field", BUSY},
        ReasonCase{"detect: busy", {.busy = true}, "detect_button", BUSY},
        ReasonCase{"detect needs no board", {.connected = false}, "detect_button", ""}),
    ByWhy{});

TEST_F(WindowTest, PointerOnADisabledButtonShowsItsReason) {
    // A connected board and no chosen file leave the write button disabled for the no-file reason.
    contract.set_device_connected(true);
    settle();
    // A popup, not an item.
    QObject* tip = window->findChild<QObject*>(QStringLiteral("reason_tip"));
    ASSERT_NE(tip, nullptr);

    // Moving the pointer is enough to hover; settle lets the hover handlers and the tip's bindings
    // run before the tip is read.
    QTest::mouseMove(window.get(), centre_of("write_button"));
    settle();
    EXPECT_TRUE(tip->property("wanted").toBool());
    EXPECT_EQ(tip->property("text").toString(), q(NO_FILE));
    EXPECT_EQ(tip->property("parent").value<QQuickItem*>(), item("write_button"))
        << "the tip stands by the button";

    // The tip must drop its wanted flag on an enabled button rather than linger from the previous
    // hover.
    QTest::mouseMove(window.get(), centre_of("detect_button"));
    settle();
    EXPECT_FALSE(tip->property("wanted").toBool()) << "an enabled button has nothing to explain";
}

}  // namespace
}  // namespace tovexa::ui::testing
