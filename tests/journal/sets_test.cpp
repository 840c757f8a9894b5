// A board's sets: what it holds after each change, and what « Restaurer
// les sons » would bring back, through formats, removes and restores cut
// short, copies, and plain writes.

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

struct SetsFixture : JournalFixture {
    Journal journal = open();

    // Returns the current set. It gives nullopt both when the board has none and when the query
    // failed; a failure also fails the test through the expectation.
    std::optional<BoardSet> current(const std::string& serial = SERIAL) {
        auto set = journal.current_set(serial);
        EXPECT_TRUE(set) << (set ? "" : set.error());
        return set ? *set : std::nullopt;
    }
    // Does the same for the last known set, the one a restore would bring back.
    std::optional<BoardSet> last_known(const std::string& serial = SERIAL) {
        auto set = journal.last_known_set(serial);
        EXPECT_TRUE(set) << (set ? "" : set.error());
        return set ? *set : std::nullopt;
    }
    // Writes each sound of `aim` back, as a remove or a restore does.
    std::vector<std::int64_t> write_back(FakeBoard& on, std::int64_t change,
                                         const std::vector<std::int64_t>& aim) {
        std::vector<std::int64_t> written;
        for (std::int64_t id : aim) {
            // The record and pages of the sound being written back; its origin is kept, with
            // rewrite_of pointing at it.
            const SoundRecord record = **journal.sound(id);
            Origin origin = record.origin;
            origin.rewrite_of = id;
            auto pages = journal.pages(id);
            EXPECT_TRUE(pages) << (pages ? "" : pages.error());
            // The new write carries the board's info, the sent name, the fixture's stamp() and the
            // stored pages.
            const Write w{on.info, record.sent_name, stamp(), *pages};
            // Recorded under the change, so it counts towards that change's aim.
            auto rewritten = journal.record_pending(w.as_told(), origin, change);
            EXPECT_TRUE(rewritten) << (rewritten ? "" : rewritten.error());
            // Added to the board's listing before the confirmation, so later readings of on.info
            // list it.
            on.info.sound_entries.push_back(w.listed());
            EXPECT_TRUE(journal.confirm(*rewritten, w.listed()));
            written.push_back(*rewritten);
            // A minute between rewrites gives each one its own time.
            clock += 1min;
        }
        // The new ids, in the order of aim.
        return written;
    }
};

TEST_F(SetsFixture, AFormatEmptiesTheBoardButNotItsLastKnownSet) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    const std::int64_t b = write_and_confirm(journal, board, "b.wav", 10, 2);
    EXPECT_EQ(ids_of(current()), (std::vector{a, b}));
    // Write is the reason given to the set after a plain write.
    EXPECT_EQ(current()->reason, SetReason::Write);
    EXPECT_EQ(ids_of(last_known()), (std::vector{a, b}));
    format(journal, board);
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->reason, SetReason::Format);
    EXPECT_TRUE(current()->sounds.empty());
    // A format changes what the board holds but keeps the set before it as the one to restore.
    EXPECT_EQ(ids_of(last_known()), (std::vector{a, b})) << "what a restore brings back";
    // This last known set is not the aim of any change.
    EXPECT_FALSE(last_known()->aim);
}

TEST_F(SetsFixture, ABoardTheJournalNeverSawHasNoSet) {
    // Both queries succeed but yield no set.
    EXPECT_FALSE(current());
    EXPECT_FALSE(last_known());
}

struct CutCase {
    const char* why;
    int steps;  // 0: the aim recorded; 1: and the format; 2: and the first sound written back
    // The names current_set must list after the crash.
    std::vector<std::string> on_the_board;
};

class RemoveCutShort : public SetsFixture, public ::testing::WithParamInterface<CutCase> {};

// kill -9 or a cable pulled at any point of a remove: the journal keeps the
// full set meant, for the next reading to offer and `restore` to finish.
TEST_P(RemoveCutShort, LeavesTheFullIntendedSetAsTheLastKnown) {
    const auto& c = GetParam();
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    write_and_confirm(journal, board, "b.wav", 10, 2);
    // The remove aims at a and c, leaving b out.
    const std::int64_t k = write_and_confirm(journal, board, "c.wav", 10, 3);
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector{a, k});
    ASSERT_TRUE(change) << change.error();
    if (c.steps >= 1)
        format(journal, board, *change);
    if (c.steps >= 2)
        write_back(board, *change, {a});

    // A second Journal on the file stands for the process started after the crash.
    Journal after_the_crash = open();
    auto kept = after_the_crash.last_known_set(SERIAL);
    ASSERT_TRUE(kept && *kept) << c.why;
    // Whatever step was reached, the last known set is the full aim, not what got back onto the
    // board.
    EXPECT_EQ(ids_of(*kept), (std::vector{a, k})) << c.why;
    EXPECT_TRUE((*kept)->aim) << c.why;
    EXPECT_EQ((*kept)->reason, SetReason::Remove) << c.why;
    EXPECT_EQ((*kept)->change_state, ChangeState::Open) << c.why;
    auto open_change = after_the_crash.open_change(SERIAL);
    ASSERT_TRUE(open_change && *open_change) << c.why;
    EXPECT_EQ((*open_change)->id, *change) << c.why;
    auto on_board = after_the_crash.current_set(SERIAL);
    ASSERT_TRUE(on_board && *on_board);
    // current_set follows the board: all three sounds, none, or only a.
    EXPECT_EQ(names_of(*on_board), c.on_the_board) << c.why;
    // The board read again holds less: it does not finish the change.
    ASSERT_TRUE(after_the_crash.note_reading(board.info));
    // The change stays open after that reading.
    EXPECT_TRUE(*after_the_crash.open_change(SERIAL)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Journal, RemoveCutShort,
    ::testing::Values(CutCase{"before the format", 0, {"a.wav", "b.wav", "c.wav"}},
                      CutCase{"right after the format", 1, {}},
                      CutCase{"after the first sound written back", 2, {"a.wav"}}));

TEST_F(SetsFixture, AFinishedRemoveLeavesTheSoundsWrittenBack) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    write_and_confirm(journal, board, "b.wav", 10, 2);
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector{a});
    ASSERT_TRUE(change);
    format(journal, board, *change);
    const auto written = write_back(board, *change, {a});
    // Closing the change makes the written-back sounds both what the board holds and what a
    // restore brings back.
    ASSERT_TRUE(journal.finish_change(*change));
    EXPECT_FALSE(*journal.open_change(SERIAL));
    EXPECT_EQ(ids_of(last_known()), written);
    EXPECT_EQ(ids_of(current()), written);
    EXPECT_EQ(current()->reason, SetReason::Remove);
    EXPECT_EQ(current()->change, *change);
    const SoundRecord rewrite = (*journal.sound(written[0])).value();
    EXPECT_EQ(rewrite.origin.rewrite_of, a);
    // The rewrite shares the pages hash of the sound it was written from.
    EXPECT_EQ(rewrite.pages_sha256, (*journal.sound(a))->pages_sha256);
}

// Killed after the last sound went back, before the change was closed: the
// next reading sees the aim reached and closes it.
TEST_F(SetsFixture, AReadingThatShowsTheAimReachedFinishesTheChange) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    const std::int64_t b = write_and_confirm(journal, board, "b.wav", 10, 2);
    auto change = journal.begin_change(SERIAL, SetReason::Restore, std::vector{a, b});
    ASSERT_TRUE(change);
    format(journal, board, *change);
    // Both sounds are written back, but finish_change is never called.
    const auto written = write_back(board, *change, {a, b});
    Journal next = open();
    // The reading lists exactly the aim's rewrites, so the change closes without finish_change.
    ASSERT_TRUE(next.note_reading(board.info));
    EXPECT_FALSE(*next.open_change(SERIAL));
    auto kept = next.last_known_set(SERIAL);
    EXPECT_EQ(ids_of(*kept), written);
}

TEST_F(SetsFixture, RemovingTheOnlySoundLeavesNothingToRestore) {
    const std::int64_t a = write_and_confirm(journal, board, "seul.wav", 10, 1);
    // An empty aim: the remove keeps nothing.
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector<std::int64_t>{});
    ASSERT_TRUE(change);
    format(journal, board, *change);
    ASSERT_TRUE(journal.finish_change(*change));
    ASSERT_TRUE(last_known());
    // An empty set, not the removed sound.
    EXPECT_TRUE(last_known()->sounds.empty()) << "not " << a << " again";
    EXPECT_EQ(last_known()->reason, SetReason::Remove);
}

TEST_F(SetsFixture, APlainWriteAfterARemoveCutShortAbandonsIt) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    const std::int64_t b = write_and_confirm(journal, board, "b.wav", 10, 2);
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector{a});
    ASSERT_TRUE(change);
    format(journal, board, *change);
    // The owner writes something else instead of restoring.
    const std::int64_t d = write_and_confirm(journal, board, "d.wav", 10, 4);
    // The write made outside the change leaves no change open.
    EXPECT_FALSE(*journal.open_change(SERIAL));
    // The plain write, not the remove's aim, is now what a restore would bring back.
    EXPECT_EQ(ids_of(last_known()), (std::vector{d}));
    auto history = journal.history(SERIAL);
    ASSERT_TRUE(history && *history);
    bool abandoned = false;
    for (const auto& set : (*history)->sets)
        abandoned |= set.id == *change && set.change_state == ChangeState::Abandoned;
    EXPECT_TRUE(abandoned);
    (void)b;
}

// A format by mistake, then a write that never reached the board: what a
// restore brings back is still the set from before the format.
TEST_F(SetsFixture, AWriteNeverStoredAfterAFormatKeepsTheSetBeforeIt) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    format(journal, board);
    // Pending, and never added to the board's listing.
    ASSERT_TRUE(journal.record_pending(write_on(board, "rate.wav", 10, 9).as_told(), {}));
    ASSERT_TRUE(journal.note_reading(board.info));  // the board lists nothing
    // A write that was never stored does not replace the set from before the format.
    EXPECT_EQ(ids_of(last_known()), (std::vector{a}));
    EXPECT_TRUE(current()->sounds.empty()) << "the sound never stored is left out";
}

TEST_F(SetsFixture, ANewChangeSupersedesOneLeftOpen) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    const std::int64_t b = write_and_confirm(journal, board, "b.wav", 10, 2);
    auto remove = journal.begin_change(SERIAL, SetReason::Remove, std::vector{a});
    ASSERT_TRUE(remove);
    // Begun while the remove is still open and before any of its steps.
    auto restore = journal.begin_change(SERIAL, SetReason::Restore, std::vector{a, b});
    ASSERT_TRUE(restore);
    // Only the newer change is open.
    EXPECT_EQ((*journal.open_change(SERIAL))->id, *restore);
    // last_known follows the newer aim.
    EXPECT_EQ(ids_of(last_known()), (std::vector{a, b}));
}

// A copy aims the sounds of one board at another: the new board's last
// known set, until the copy is done, is the other board's sounds.
TEST_F(SetsFixture, ACopyAimsAnotherBoardsSoundsAtANewBoard) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    const std::int64_t b = write_and_confirm(journal, board, "b.wav", 10, 2);
    FakeBoard other(OTHER_SERIAL);
    // The aim names sounds recorded for SERIAL, while the change is for OTHER_SERIAL.
    auto copy = journal.begin_change(OTHER_SERIAL, SetReason::Copy, std::vector{a, b});
    ASSERT_TRUE(copy) << copy.error();
    auto aim = last_known(OTHER_SERIAL);
    ASSERT_TRUE(aim);
    // The aim's set belongs to the target board, even though its sounds were recorded on the
    // source.
    EXPECT_EQ(aim->serial, OTHER_SERIAL);
    EXPECT_EQ(ids_of(aim), (std::vector{a, b}));
    // The sounds go to the other board, recorded under the copy.
    const auto written = write_back(other, *copy, {a, b});
    ASSERT_TRUE(journal.finish_change(*copy));
    EXPECT_EQ(ids_of(last_known(OTHER_SERIAL)), written);
    // The rewrites are filed under the board they were written to.
    EXPECT_EQ(last_known(OTHER_SERIAL)->sounds[0].serial, OTHER_SERIAL);
    EXPECT_EQ(ids_of(last_known(SERIAL)), (std::vector{a, b})) << "the source board unchanged";
}

TEST_F(SetsFixture, AChangeAimsOnlyAtSoundsTheJournalKeeps) {
    board.info.sound_entries.push_back({"autre_outil", 4096, 2024, 0x21, 1, 1, 1});
    write_and_confirm(journal, board, "a.wav", 10, 1);
    // The foreign entry is first in the listing.
    const std::int64_t foreign = current()->sounds[0].id;
    // A sound the journal holds no pages for cannot be aimed at.
    EXPECT_FALSE(journal.begin_change(SERIAL, SetReason::Restore, std::vector{foreign}));
    // Nor can an id the journal never gave out.
    EXPECT_FALSE(journal.begin_change(SERIAL, SetReason::Restore, std::vector<std::int64_t>{999}));
    // A change with reason Format and no sounds is refused too.
    EXPECT_FALSE(journal.begin_change(SERIAL, SetReason::Format, std::vector<std::int64_t>{}));
    // None of the refused attempts left a change open.
    EXPECT_FALSE(*journal.open_change(SERIAL));
}

TEST_F(SetsFixture, AStepOfAnotherBoardsChangeIsRefused) {
    const std::int64_t a = write_and_confirm(journal, board, "a.wav", 10, 1);
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector{a});
    ASSERT_TRUE(change);
    // A format recorded under another board's serial is refused.
    EXPECT_FALSE(journal.record_format(OTHER_SERIAL, *change));
    FakeBoard other(OTHER_SERIAL);
    // So is a write to another board under this board's change.
    EXPECT_FALSE(journal.record_pending(write_on(other, "x.wav", 3, 5).as_told(), {}, *change));
}

}  // namespace
}  // namespace tovexa::journal::testing
