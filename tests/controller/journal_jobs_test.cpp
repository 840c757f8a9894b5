// The journal's answer in the window and the changes the window asks of it,
// with the journal and the board stood in for.

#include "app/controller/controller_texts.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

// The only port discovery finds in these tests; its path is the first element of each recorded
// change.
const PortEntry PROGRAMMER = usb_port("/dev/cu.wchusbserial1", 0x1A86, 0x7523, "TOVEX");

// The record read from the board: two sounds, whose entries are also checked as the listing a
// removal was confirmed on.
board::BoardInfo two_sounds() {
    board::BoardInfo info;
    info.serial = "KXV-A4611C98";
    info.total_blocks = 1000;
    info.used_blocks = 20;
    info.sound_entries = {{.name = "a.wav", .size = 10}, {.name = "b.wav", .size = 10}};
    return info;
}

// One journal line per sound; a kept line carries a removal message and an unkept line has none.
JournalView view_of(std::vector<bool> kept) {
    JournalView view;
    for (bool one : kept)
        view.sounds.push_back({.kept = one,
                               .remove_reason = {},
                               .remove_message = one ? "Retrait prévu" : ""});
    return view;
}

class JournalJobsTest : public ControllerTest {
protected:
    // Made before the controller reads anything: the fixture's operations
    // copy the view's presence when they are made.
    void read_with(std::optional<JournalView> view) {
        board->view = std::move(view);
        controller = std::make_unique<AppController>(window, fake_operations(board));
        board->ports = std::vector<PortEntry>{PROGRAMMER};
        board->info = two_sounds();
        controller->discover_board();
        // Waits until the reading is done and the journal's answer has arrived, so each test
        // starts from a board shown as read.
        ASSERT_TRUE(pump_until([&] { return window.info_ready() && !window.reading(); }));
    }
};

struct AnswerCase {
    const char* why;
    std::optional<JournalView> view;
    bool ready;
    QList<bool> kept;
    const char* problem;
};

class JournalAnswerTest : public JournalJobsTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

// With two sounds read, a view of two lines is accepted. A view of one line counts as made on
// another listing and its marks are dropped, and a failed journal reports its problem with no
// marks.
TEST_P(JournalAnswerTest, TheMarksHoldOnlyForTheListingTheyWereMadeOn) {
    const AnswerCase& c = GetParam();
    read_with(c.view);
    EXPECT_EQ(window.journal_ready(), c.ready);
    EXPECT_EQ(window.sounds_kept(), c.kept);
    EXPECT_EQ(window.journal_problem(), q(c.problem));
}

JournalView failed() {
    JournalView view;
    view.problem = "Le carnet /x ne peut pas être ouvert : disque plein";
    return view;
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalAnswerTest,
    ::testing::Values(
        AnswerCase{"no journal at all", std::nullopt, false, {}, ""},
        AnswerCase{"answered", view_of({true, false}), true, {true, false}, ""},
        AnswerCase{"made on another listing", view_of({true}), false, {}, ""},
        AnswerCase{"the journal failed", failed(), false, {},
                   "Le carnet /x ne peut pas être ouvert : disque plein"}),
    ByWhy{});

TEST_F(JournalJobsTest, RetirerActsOnAKeptLineOnlyWithTheListingConfirmed) {
    read_with(view_of({false, true}));
    controller->remove_sound(0);  // not kept: nothing to write it back from
    // Index 5 is past the two lines and is also ignored, so nothing is busy yet.
    controller->remove_sound(5);
    EXPECT_FALSE(window.busy());
    controller->remove_sound(1);
    ASSERT_TRUE(pump_until([&] { return board->finished == 1 && !window.busy(); }));
    std::lock_guard lock(board->mutex);
    ASSERT_EQ(board->changes.size(), 1u);
    const SoundChange& change = board->changes[0].second;
    EXPECT_EQ(board->changes[0].first, "/dev/cu.wchusbserial1");
    EXPECT_EQ(change.kind, ChangeKind::Remove);
    // Index 1 is sent as place 2, so places count from 1.
    EXPECT_EQ(change.place, 2u);
    EXPECT_EQ(change.confirmed_on, two_sounds().sound_entries);
}

TEST_F(JournalJobsTest, RestoreIsAskedOnlyWhenOfferedAndFromTheBoardOffered) {
    JournalView view = view_of({true, true});
    read_with(view);
    controller->restore_sounds();
    // restore_offered is unset, so the call does nothing.
    EXPECT_FALSE(window.busy()) << "nothing offered";

    view.restore_offered = true;
    view.restore_from = "KXV-OTHER";
    view.restore_label = "Restaurer les sons de KXV-OTHER";
    // Read again so the controller sees the offer; the restore must come from the board that the
    // view names.
    read_with(view);
    EXPECT_TRUE(window.restore_offered());
    EXPECT_EQ(window.restore_label(), q("Restaurer les sons de KXV-OTHER"));
    controller->restore_sounds();
    ASSERT_TRUE(pump_until([&] { return board->finished == 1 && !window.busy(); }));
    EXPECT_EQ(window.status_text(), q(TEXT_FORMAT_DONE));
    std::lock_guard lock(board->mutex);
    ASSERT_EQ(board->changes.size(), 1u);
    EXPECT_EQ(board->changes[0].second.kind, ChangeKind::Restore);
    EXPECT_EQ(board->changes[0].second.from, std::optional<std::string>("KXV-OTHER"));
}

TEST_F(JournalJobsTest, AFailedChangeIsToldAndTheBoardReadAgainUnderIt) {
    read_with(view_of({true, true}));
    // The failure text carries the window's remedy, and the status line must keep it through the
    // reading that follows.
    board->change_result =
        fail("son 2 non confirmé — relancez : " + std::string(RESTORE_REMEDY_WINDOW));
    const int reads_before = static_cast<int>(board->seen().size());
    controller->remove_sound(0);
    ASSERT_TRUE(pump_until([&] { return board->finished == 1 && !window.busy(); }));
    // The reading that follows keeps the failure in view.
    ASSERT_TRUE(pump_until([&] {
        // Needs at least two calls more than before: the removal and a fresh reading.
        return static_cast<int>(board->seen().size()) > reads_before + 1 && !window.reading() &&
               window.info_ready();
    }));
    EXPECT_EQ(board->seen().back(), "read /dev/cu.wchusbserial1");
    EXPECT_EQ(window.status_kind(), ui::STATUS_ERROR);
    EXPECT_EQ(window.status_text(),
              q("Erreur : son 2 non confirmé — relancez : bouton «\u00A0Restaurer les "
                "sons\u00A0»"));
}

TEST_F(JournalJobsTest, ACopyGoesToEachBoardChosenButTheOneShown) {
    read_with(view_of({true, true}));
    // Three boards are chosen but the shown one is skipped, so two copies run. Each takes the
    // shown board's serial as its source and has no confirmed listing.
    window.set_board_ports({"/dev/cu.wchusbserial1", "/dev/b", "/dev/c"});
    controller->copy_sounds({"/dev/cu.wchusbserial1", "/dev/b", "/dev/c"});
    ASSERT_TRUE(pump_until([&] { return board->finished == 2 && !window.busy(); }));
    EXPECT_EQ(window.status_text(), q(TEXT_FORMAT_DONE));
    std::lock_guard lock(board->mutex);
    ASSERT_EQ(board->changes.size(), 2u);
    EXPECT_EQ(board->changes[0].first, "/dev/b");
    EXPECT_EQ(board->changes[1].first, "/dev/c");
    EXPECT_EQ(board->changes[0].second.kind, ChangeKind::Copy);
    EXPECT_EQ(board->changes[0].second.from, std::optional<std::string>("KXV-A4611C98"));
    EXPECT_EQ(board->changes[0].second.confirmed_on, std::nullopt);
}

}  // namespace
}  // namespace tovexa::app::testing
