// A write recorded before its first byte and marked stored when the listing
// confirms it; a write cut short (a crash, a cable pulled) resolved at the
// board's next reading, by whichever process reads it.

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

TEST_F(JournalFixture, AWriteIsPendingBeforeItsFirstByteAndStoredOnceConfirmed) {
    Journal journal = open();
    // Every field of Origin is set, so the comparison with the stored record checks that each one
    // comes back.
    Origin origin;
    origin.source_path = "/home/moi/sons/klaxon.wav";
    origin.source_sha256 = sha256_of(std::vector<std::uint8_t>{1, 2, 3});
    origin.range = audio::SampleRange{4410, 88200};
    origin.fades = {221, 441};
    origin.normalize = true;
    origin.trim_silence = true;
    // A sent name longer than the board keeps.
    const Write w = write_on(board, "un_nom_bien_trop_long.wav", 40, 1);
    auto id = journal.record_pending(w.as_told(), origin);
    ASSERT_TRUE(id) << id.error();

    auto pending = journal.sound(*id);
    ASSERT_TRUE(pending && *pending);
    const SoundRecord& r = **pending;
    EXPECT_EQ(r.state, SoundState::Pending);
    EXPECT_EQ(r.serial, SERIAL);
    EXPECT_EQ(r.place, 1u);
    EXPECT_EQ(r.sent_name, "un_nom_bien_trop_long.wav");
    // The board keeps the first 16 characters of the sent name.
    EXPECT_EQ(r.stored_name, "un_nom_bien_trop");
    // 256 bytes ahead of 40 pages of 255 each: 256 + 10200 = 10456.
    EXPECT_EQ(r.size, 256u + 40 * 255);
    EXPECT_EQ(r.entry(), w.listed());
    EXPECT_EQ(r.stamp(), w.stamp);
    EXPECT_EQ(r.page_count, 40u);
    EXPECT_EQ(r.origin, origin);
    // written_at and, later, confirmed_at come from the fixture's clock. confirmed_at stays empty
    // while the write is pending.
    EXPECT_EQ(r.written_at, "2026-12-15T10:00:00Z");
    EXPECT_EQ(r.confirmed_at, "");
    EXPECT_EQ(r.program_version, "tovexa 0.1.0 (essai)");

    // Advancing the clock puts confirmed_at three minutes after written_at.
    clock += 3min;
    // A board may list a size of its own: the listing's word is kept.
    board::SoundEntry listed = w.listed();
    listed.size -= 256;
    ASSERT_TRUE(journal.confirm(*id, listed));
    auto stored = journal.sound(*id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->state, SoundState::Stored);
    EXPECT_EQ((*stored)->size, listed.size);
    EXPECT_EQ((*stored)->confirmed_at, "2026-12-15T10:03:00Z");
}

TEST_F(JournalFixture, AWriteToABoardWithoutSerialNumberIsNotRecorded) {
    Journal journal = open();
    // A board whose serial number is empty. The write has no board to be filed under, so nothing
    // is recorded and no board is added.
    FakeBoard anonymous("");
    auto id = journal.record_pending(write_on(anonymous, "a.wav", 3, 1).as_told(), {});
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), NO_SERIAL_TEXT);
    EXPECT_TRUE(journal.boards()->empty());
}

TEST_F(JournalFixture, ConfirmingARecordTheJournalDoesNotHaveFails) {
    Journal journal = open();
    // record_pending never returned 42, so there is no record to confirm.
    EXPECT_FALSE(journal.confirm(42, board::SoundEntry{"x", 4096, 2026, 0x21, 1, 1, 1}));
}

struct CrashCase {
    const char* why;
    // What the board lists at its next reading, from the write's own entry.
    std::vector<board::SoundEntry> (*listing)(const board::SoundEntry& written);
    // The state the cut write's record must reach after that reading.
    SoundState after;
};

class WriteCutShort : public JournalFixture, public ::testing::WithParamInterface<CrashCase> {};

// The process that recorded the write died before the confirmation; the
// next one to read the board settles it.
TEST_P(WriteCutShort, IsSettledByTheBoardsNextReading) {
    const auto& c = GetParam();
    std::int64_t id = 0;
    board::SoundEntry written;
    {
        // This Journal records one confirmed sound and one pending write. It then goes out of
        // scope without confirming, as a killed process would.
        Journal first = open();
        write_and_confirm(first, board, "avant.wav", 10, 1);
        const Write w = write_on(board, "coupe.wav", 100, 2);
        auto recorded = first.record_pending(w.as_told(), {});
        ASSERT_TRUE(recorded) << recorded.error();
        id = *recorded;
        // The entry the board would list for the cut write.
        written = w.listed();
    }
    Journal next = open();
    // The reading starts from what the fake board lists and appends the case's entries after it.
    board::BoardInfo reading = board.info;
    for (const auto& entry : c.listing(written))
        reading.sound_entries.push_back(entry);
    auto noted = next.note_reading(reading);
    ASSERT_TRUE(noted) << noted.error();
    auto record = next.sound(id);
    ASSERT_TRUE(record && *record);
    EXPECT_EQ((*record)->state, c.after) << c.why;
    // note_reading returns one result per listed entry, in the board's order: front() is the
    // earlier sound and back() the cut one.
    ASSERT_EQ(noted->size(), reading.sound_entries.size());
    EXPECT_TRUE(noted->front().kept()) << c.why << ": the sound before is still known";
    // Only a matched write takes the board's listed size and is tied to its listed entry.
    if (c.after == SoundState::Stored) {
        EXPECT_EQ((*record)->size, reading.sound_entries.back().size) << c.why;
        ASSERT_TRUE(noted->back().kept()) << c.why;
        EXPECT_EQ(noted->back().record->id, id) << c.why;
        EXPECT_EQ(noted->back().record->state, SoundState::Stored) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journal, WriteCutShort,
    ::testing::Values(
        CrashCase{"listed as foretold", [](const board::SoundEntry& e) { return std::vector{e}; },
                  SoundState::Stored},
        CrashCase{"listed one block short, as a board that does not count the blank page",
                  [](const board::SoundEntry& e) {
                      auto listed = e;
                      // One block of 4096 bytes fewer: for 100 pages, the foretold 256 + 25500 =
                      // 25756 becomes 21660, which is still taken as the same sound.
                      listed.size -= 4096;
                      return std::vector{listed};
                  },
                  SoundState::Stored},
        CrashCase{"not listed: the cable was pulled",
                  [](const board::SoundEntry&) { return std::vector<board::SoundEntry>{}; },
                  SoundState::NeverStored},
        CrashCase{"listed two blocks short: not the same sound",
                  [](const board::SoundEntry& e) {
                      auto listed = e;
                      // Two blocks fewer, 25756 − 8192 = 17564, is past what the match allows, so
                      // the write counts as never stored.
                      listed.size -= 2 * 4096;
                      return std::vector{listed};
                  },
                  SoundState::NeverStored},
        CrashCase{"the same name at another hour",
                  [](const board::SoundEntry& e) {
                      auto listed = e;
                      // The hour moves by one, wrapping 23 to 0, so the same name with a different
                      // stamp does not match.
                      listed.hour = static_cast<std::uint8_t>((listed.hour + 1) % 24);
                      return std::vector{listed};
                  },
                  SoundState::NeverStored}));

TEST_F(JournalFixture, TheReadingANextWriteStartsWithSettlesAPendingOne) {
    Journal journal = open();
    // Recorded, but never added to the board's listing.
    const Write lost = write_on(board, "perdu.wav", 5, 1);
    auto lost_id = journal.record_pending(lost.as_told(), {});
    ASSERT_TRUE(lost_id);
    // The next write's written_at is an hour later.
    clock += 1h;
    // The board did not keep it: the next write reads it empty.
    write_and_confirm(journal, board, "suivant.wav", 5, 2);
    auto record = journal.sound(*lost_id);
    ASSERT_TRUE(record && *record);
    EXPECT_EQ((*record)->state, SoundState::NeverStored);
    auto current = journal.current_set(SERIAL);
    ASSERT_TRUE(current);
    // The lost sound is left out of what the board holds.
    EXPECT_EQ(names_of(*current), (std::vector<std::string>{"suivant.wav"}));
}

// A reading in another process may come between the write's record and its
// confirming reading: the confirmation is the board's word all the same.
TEST_F(JournalFixture, AConfirmationAfterARacingReadingStillStoresTheSound) {
    Journal writer = open();
    // Two Journals on the same file, standing for two processes.
    Journal reader = open();
    const Write w = write_on(board, "course.wav", 8, 1);
    auto id = writer.record_pending(w.as_told(), {});
    ASSERT_TRUE(id);
    ASSERT_TRUE(reader.note_reading(board.info));  // read before the sound was stored
    // The reading without the sound has already settled the pending record as never stored.
    ASSERT_EQ((*writer.sound(*id))->state, SoundState::NeverStored);
    // The confirmation overrides that state, since the listing the writer received is the board's
    // word.
    ASSERT_TRUE(writer.confirm(*id, w.listed()));
    EXPECT_EQ((*writer.sound(*id))->state, SoundState::Stored);
    auto current = reader.current_set(SERIAL);
    ASSERT_TRUE(current);
    // The reader's own current set shows the writer's confirmation.
    EXPECT_EQ(ids_of(*current), (std::vector<std::int64_t>{*id}));
}

TEST_F(JournalFixture, AReadingOfABoardTheJournalDoesNotKnowWritesNothing) {
    Journal journal = open();
    // The journal has no record of this board's serial yet, and this entry matches nothing it
    // wrote.
    board.info.sound_entries.push_back({"autre.wav", 9000, 2025, 0x21, 1, 2, 3});
    auto noted = journal.note_reading(board.info);
    ASSERT_TRUE(noted) << noted.error();
    ASSERT_EQ(noted->size(), 1u);
    EXPECT_FALSE(noted->front().kept());
    auto boards = journal.boards();
    ASSERT_TRUE(boards);
    // A reading alone does not make the journal know a board.
    EXPECT_TRUE(boards->empty());
}

}  // namespace
}  // namespace tovexa::journal::testing
