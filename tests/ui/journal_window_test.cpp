// The journal in the window: the marks of the sounds it keeps, « Retirer »,
// « Restaurer les sons » and « Copier ces sons sur… » with their
// confirmations, as the contract asks for them.

#include <QAccessible>
#include <QSignalSpy>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Reads the name the accessibility layer reports for an item; an item with no accessible interface
// yields an empty string, so a missing interface fails the comparison instead of crashing.
QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface == nullptr ? QString() : iface->text(QAccessible::Name);
}
QString accessible_description(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface == nullptr ? QString() : iface->text(QAccessible::Description);
}

// Builds the journal state on the contract in steps. Tests call show_journal first, then
// optionally offer_restore and two_more_boards. Each helper ends with settle, so the QML has taken
// the values before anything is checked.
class JournalWindowTest : public WindowTest {
protected:
    // A board read with two sounds, the first kept by the journal.
    void show_journal() {
        show_board();
        contract.set_port_name("/dev/ttyUSB0");
        contract.set_sounds({q("FT0019_H14.wav  ·  3.5 s"), q("autre.wav  ·  1.0 s")});
        contract.set_sound_count(2);
        contract.set_sounds_kept({true, false});
        // Empty reasons mean neither line's « Retirer » is held back by a reason of its own.
        contract.set_remove_reasons({QString(), QString()});
        contract.set_remove_messages(
            {q("« FT0019_H14.wav » sera retiré : le bruiteur sera formaté, puis « autre.wav » "
               "réécrit. Durée : environ 9 s."),
             QString()});
        // Until journal_ready is true the marks and « Retirer » buttons stay hidden, as
        // MarksShowOnceTheJournalAnswered checks.
        contract.set_journal_ready(true);
        settle();
    }
    void offer_restore() {
        contract.set_restore_offered(true);
        contract.set_restore_label(q("Restaurer les sons"));
        contract.set_restore_note(q("Le carnet garde 3 sons pour ce bruiteur ; il en porte 2."));
        contract.set_restore_message(q("Le bruiteur sera formaté, puis 3 sons écrits."));
        settle();
    }
    void two_more_boards() {
        // Three ports with the current one first; the third has an empty serial, which the copy
        // dialog shows as the port alone.
        contract.set_board_ports({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
        contract.set_board_serials({"KXV-UN", "KXV-DEUX", ""});
        contract.set_copy_message(q("« FT0019_H14.wav » sera écrit sur chaque bruiteur choisi."));
        settle();
    }
    // Searches the item tree under one dialog only, so the same name elsewhere in the window is
    // not picked up; a miss records a failure naming both and returns null.
    QQuickItem* child_of(const char* dialog, const char* name) const {
        auto* found = find_in_tree(item(dialog), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << dialog << " / " << name;
        return found;
    }
};

TEST_F(JournalWindowTest, MarksShowOnceTheJournalAnswered) {
    show_journal();
    contract.set_journal_ready(false);
    settle();
    EXPECT_FALSE(visible("sound_mark_0")) << "no mark before the journal answered";
    EXPECT_FALSE(visible("sound_mark_1"));
    EXPECT_FALSE(visible("remove_button_0"));

    contract.set_journal_ready(true);
    settle();
    EXPECT_TRUE(visible("sound_mark_0"));
    EXPECT_EQ(text("sound_mark_0"), q("au carnet"));
    EXPECT_EQ(accessible_name(item("sound_mark_0")), q("gardé dans le carnet"));
    EXPECT_TRUE(visible("remove_button_0"));
    EXPECT_EQ(accessible_name(item("remove_button_0")), q("Retirer FT0019_H14.wav"));
    EXPECT_EQ(text("sound_mark_1"), q("pas dans le carnet"));
    EXPECT_FALSE(visible("remove_button_1")) << "a sound not kept cannot be written back";
}

// One reason a journal action may be disabled: change puts the contract in that state after the
// full setup, and reason is the accessible description expected on each disabled button.
struct RemoveEnablingCase {
    const char* why;
    std::function<void(MainWindow&)> change;
    const char* reason;      // empty: enabled
    bool line_only = false;  // the reason holds for that line's « Retirer » alone
};

class RemoveEnablingTest : public JournalWindowTest,
                           public ::testing::WithParamInterface<RemoveEnablingCase> {};

TEST_P(RemoveEnablingTest, EnabledOnlyWhenAllItUsesIsReady) {
    show_journal();
    offer_restore();
    two_more_boards();
    GetParam().change(contract);
    settle();
    const QString reason = q(GetParam().reason);
    // All three journal actions are checked together: restore and copy share every reason except a
    // line's own, which reaches only remove_button_0.
    for (const char* name : {"remove_button_0", "restore_button", "copy_button"}) {
        // Example: in the line_only case copy_button expects an empty description and stays
        // enabled, while remove_button_0 expects the line's text and is disabled.
        const QString expected = GetParam().line_only && name != std::string("remove_button_0")
                                     ? QString()
                                     : reason;
        // Enabled exactly when no reason is expected, so a button disabled without an accessible
        // reason fails here as well.
        EXPECT_EQ(enabled(name), expected.isEmpty()) << name;
        EXPECT_EQ(accessible_description(item(name)), expected) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journal, RemoveEnablingTest,
    ::testing::Values(
        RemoveEnablingCase{"all ready", [](MainWindow&) {}, ""},
        RemoveEnablingCase{"a job runs", [](MainWindow& w) { w.set_busy(true); },
                           "Une opération est en cours : attendez qu'elle se termine."},
        RemoveEnablingCase{"the board is read", [](MainWindow& w) { w.set_reading(true); },
                           "Lecture du bruiteur en cours : attendez qu'elle se termine."},
        RemoveEnablingCase{
            "the journal has not answered yet", [](MainWindow& w) { w.set_journal_ready(false); },
            "Le carnet n'a pas encore répondu pour ce bruiteur."},
        RemoveEnablingCase{"the journal failed",
                           [](MainWindow& w) {
                               w.set_journal_ready(false);
                               w.set_journal_problem(q("Carnet indisponible : disque plein"));
                           },
                           "Carnet indisponible : disque plein"},
        RemoveEnablingCase{"the line's own reason",
                           [](MainWindow& w) {
                               w.set_remove_reasons({q("« autre.wav » n'est pas dans le carnet."),
                                                     QString()});
                           },
                           "« autre.wav » n'est pas dans le carnet.", true}),
    ByWhy{});

// Restore is hidden until restore_offered is set; copy stays hidden while only the board on
// /dev/ttyUSB0 is known and shows once two_more_boards lists three ports.
TEST_F(JournalWindowTest, RestoreAndCopyShowOnlyWhenOffered) {
    show_journal();
    EXPECT_FALSE(visible("restore_button"));
    EXPECT_FALSE(visible("copy_button")) << "one board: nothing to copy to";
    EXPECT_FALSE(visible("journal_offers"));

    offer_restore();
    // Set after offer_restore, so the button must show the contract's latest label, not the one
    // first given.
    contract.set_restore_label(q("Restaurer les sons de KXV-A4611C98"));
    settle();
    EXPECT_TRUE(visible("restore_button"));
    EXPECT_EQ(text("restore_button"), q("Restaurer les sons de KXV-A4611C98"));
    EXPECT_TRUE(visible("restore_note"));
    two_more_boards();
    EXPECT_TRUE(visible("copy_button"));
}

// The removal dialog opens with focus on « Annuler », so Return there cancels; only Tab to the
// confirm button followed by Return emits remove_sound.
TEST_F(JournalWindowTest, RetirerAsksOnAnnulerAndEscapeGivesTheFocusBack) {
    show_journal();
    QSignalSpy removes(&contract, &MainWindow::remove_sound);
    focus("remove_button_0");
    press(Qt::Key_Space);
    ASSERT_TRUE(visible("remove_dialog"));
    EXPECT_EQ(accessible_description(item("remove_dialog")), contract.remove_messages()[0]);
    EXPECT_EQ(focused(), item("remove_cancel_button"));
    press(Qt::Key_Return);
    EXPECT_FALSE(visible("remove_dialog")) << "Enter on « Annuler » cancels";
    EXPECT_EQ(focused(), item("remove_button_0"));

    // Focus is back on remove_button_0, so Space reopens the dialog from it.
    press(Qt::Key_Space);
    ASSERT_TRUE(visible("remove_dialog"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(visible("remove_dialog"));
    EXPECT_EQ(focused(), item("remove_button_0"));
    EXPECT_EQ(removes.count(), 0);

    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), item("remove_confirm_button"));
    press(Qt::Key_Return);
    EXPECT_FALSE(visible("remove_dialog"));
    ASSERT_EQ(removes.count(), 1);
    // The first argument is the line index, 0 for FT0019_H14.wav.
    EXPECT_EQ(removes[0][0].toInt(), 0);
}

// A reading started while the dialog is open disables its confirm button with the reading reason,
// and emptying the sounds list removes the line and closes its dialog.
TEST_F(JournalWindowTest, AReadingThatStartsUnderTheDialogHoldsItsAction) {
    show_journal();
    click("remove_button_0");
    ASSERT_TRUE(visible("remove_dialog"));
    contract.set_reading(true);
    settle();
    EXPECT_FALSE(enabled("remove_confirm_button"));
    EXPECT_EQ(accessible_description(item("remove_confirm_button")),
              q("Lecture du bruiteur en cours : attendez qu'elle se termine."));
    // The line goes away with the board read anew: so does its dialog.
    contract.set_sounds({});
    settle();
    EXPECT_FALSE(visible("remove_dialog"));
}

// Confirming emits restore_sounds once and returns the focus to restore_button; the dialog's name
// and description come from the contract.
TEST_F(JournalWindowTest, RestoreAsksThenAsks) {
    show_journal();
    offer_restore();
    QSignalSpy restores(&contract, &MainWindow::restore_sounds);
    click("restore_button");
    ASSERT_TRUE(visible("restore_dialog"));
    EXPECT_EQ(focused(), item("restore_cancel_button"));
    EXPECT_EQ(accessible_name(item("restore_dialog")), q("Restaurer les sons ?"));
    EXPECT_EQ(accessible_description(item("restore_dialog")), contract.restore_message());
    click("restore_confirm_button");
    EXPECT_FALSE(visible("restore_dialog"));
    EXPECT_EQ(restores.count(), 1);
    EXPECT_EQ(focused(), item("restore_button"));
}

TEST_F(JournalWindowTest, CopyOffersTheOtherBoardsAndWaitsForAChoice) {
    show_journal();
    two_more_boards();
    QSignalSpy copies(&contract, &MainWindow::copy_sounds);
    click("copy_button");
    ASSERT_TRUE(visible("copy_dialog"));
    EXPECT_EQ(focused(), item("copy_cancel_button"));
    // copy_choice_0 is the board on /dev/ttyUSB0, the one copied from, so its box is hidden; the
    // others read the port, then the serial when there is one.
    EXPECT_FALSE(child_of("copy_dialog", "copy_choice_0")->isVisible()) << "the board copied from";
    EXPECT_EQ(child_of("copy_dialog", "copy_choice_1")->property("text").toString(),
              q("/dev/ttyUSB1 · KXV-DEUX"));
    EXPECT_EQ(child_of("copy_dialog", "copy_choice_2")->property("text").toString(),
              q("/dev/ttyUSB2"));
    EXPECT_FALSE(enabled("copy_confirm_button"));
    EXPECT_EQ(accessible_description(item("copy_confirm_button")),
              q("Choisissez au moins un bruiteur."));

    // Tab from « Annuler » reaches the boxes, and Space ticks one.
    QQuickItem* box = child_of("copy_dialog", "copy_choice_2");
    // At most four Tabs: the loop stops once the box has focus, and the assertion after it fails
    // if four were not enough.
    for (int i = 0; i < 4 && focused() != box; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), box);
    press(Qt::Key_Space);
    EXPECT_TRUE(enabled("copy_confirm_button"));
    click("copy_confirm_button");
    EXPECT_FALSE(visible("copy_dialog"));
    ASSERT_EQ(copies.count(), 1);
    // The signal carries only the ports whose boxes were ticked, here the single one.
    EXPECT_EQ(copies[0][0].toStringList(), QStringList{"/dev/ttyUSB2"});

    // Opened again, nothing is chosen.
    click("copy_button");
    // The earlier tick must not survive reopening; Escape then closes the dialog without emitting
    // copy_sounds.
    EXPECT_FALSE(child_of("copy_dialog", "copy_choice_2")->property("checked").toBool());
    press(Qt::Key_Escape);
    EXPECT_FALSE(visible("copy_dialog"));
    EXPECT_EQ(copies.count(), 1);
}

}  // namespace
}  // namespace tovexa::ui::testing
