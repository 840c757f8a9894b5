// A board's listing held against the journal: a sound is the record's when
// serial, name, size and date fields all agree; anything else is not kept.

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

struct MatchCase {
    const char* why;
    void (*change)(board::BoardInfo& info);  // the listing, from the board as written
    bool kept;
};

class ListedSounds : public JournalFixture, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ListedSounds, AreKeptOnlyWhenEveryFieldAgrees) {
    const auto& c = GetParam();
    Journal journal = open();
    const std::int64_t id = write_and_confirm(journal, board, "klaxon.wav", 50, 1);
    board::BoardInfo listing = board.info;
    c.change(listing);
    auto matched = journal.match_listing(listing);
    ASSERT_TRUE(matched) << matched.error();
    ASSERT_EQ(matched->size(), 1u);
    EXPECT_EQ(matched->front().kept(), c.kept) << c.why;
    EXPECT_EQ(matched->front().entry, listing.sound_entries[0]) << c.why;
    EXPECT_EQ(matched->front().place, 1u) << c.why;
    if (c.kept) {
        EXPECT_EQ(matched->front().record->id, id) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journal, ListedSounds,
    ::testing::Values(MatchCase{"as written", [](board::BoardInfo&) {}, true},
                      MatchCase{"the same name, another size",
                                [](board::BoardInfo& i) { i.sound_entries[0].size += 1; }, false},
                      MatchCase{"the same name, another day",
                                [](board::BoardInfo& i) { i.sound_entries[0].day += 1; }, false},
                      MatchCase{"the same name, another month",
                                [](board::BoardInfo& i) { i.sound_entries[0].month -= 1; }, false},
                      MatchCase{"the same name, another year",
                                [](board::BoardInfo& i) { i.sound_entries[0].year += 1; }, false},
                      MatchCase{"the same name, another hour",
                                [](board::BoardInfo& i) { i.sound_entries[0].hour += 1; }, false},
                      MatchCase{"another kind, as another tool marks its sounds",
                                [](board::BoardInfo& i) { i.sound_entries[0].kind = 0x01; }, false},
                      MatchCase{"another name",
                                [](board::BoardInfo& i) { i.sound_entries[0].name = "klaxon"; },
                                false},
                      MatchCase{"another board with the same sound",
                                [](board::BoardInfo& i) { i.serial = OTHER_SERIAL; }, false}));

TEST_F(JournalFixture, ASoundWrittenByAnotherToolIsListedAsNotKept) {
    Journal journal = open();
    board.info.sound_entries.push_back({"autre_outil", 12345, 2024, 0x21, 3, 4, 5});
    const std::int64_t kept = write_and_confirm(journal, board, "mien.wav", 10, 1);
    auto matched = journal.note_reading(board.info);
    ASSERT_TRUE(matched) << matched.error();
    ASSERT_EQ(matched->size(), 2u);
    EXPECT_FALSE((*matched)[0].kept());
    ASSERT_TRUE((*matched)[1].kept());
    EXPECT_EQ((*matched)[1].record->id, kept);
    EXPECT_EQ((*matched)[1].place, 2u);
    // The set names the other sound too, as not kept.
    auto current = journal.current_set(SERIAL);
    ASSERT_TRUE(current && *current);
    ASSERT_EQ((*current)->sounds.size(), 2u);
    EXPECT_EQ((*current)->sounds[0].state, SoundState::NotKept);
    EXPECT_EQ((*current)->sounds[0].entry(), board.info.sound_entries[0]);
    EXPECT_FALSE((*current)->sounds[0].kept());
}

// The same sound written twice within the hour lists twice alike: each
// listed copy stands for a record of its own.
TEST_F(JournalFixture, TwoAlikeSoundsMatchTwoRecords) {
    Journal journal = open();
    const std::int64_t first = write_and_confirm(journal, board, "bis.wav", 10, 1);
    clock -= 1min;  // the same hour, the same date fields
    const std::int64_t second = write_and_confirm(journal, board, "bis.wav", 10, 1);
    auto matched = journal.match_listing(board.info);
    ASSERT_TRUE(matched) << matched.error();
    ASSERT_EQ(matched->size(), 2u);
    ASSERT_TRUE((*matched)[0].kept() && (*matched)[1].kept());
    EXPECT_EQ((*matched)[0].record->id, first);
    EXPECT_EQ((*matched)[1].record->id, second);
}

// A second write of the same sound within the hour that the board did not
// keep lists exactly as the first: the board holds the first, where the
// journal last knew it, not the newer record.
TEST_F(JournalFixture, TheRecordWhereTheJournalLastKnewTheSoundIsPreferred) {
    Journal journal = open();
    const std::int64_t first = write_and_confirm(journal, board, "a.wav", 10, 1);
    clock -= 1min;
    auto lost = journal.record_pending(write_on(board, "a.wav", 10, 1).as_told(), {});
    ASSERT_TRUE(lost) << lost.error();
    auto matched = journal.note_reading(board.info);
    ASSERT_TRUE(matched) << matched.error();
    ASSERT_EQ(matched->size(), 1u);
    ASSERT_TRUE(matched->front().kept());
    EXPECT_EQ(matched->front().record->id, first);
    EXPECT_EQ((*journal.sound(*lost))->state, SoundState::NeverStored);
}

}  // namespace
}  // namespace tovexa::journal::testing
