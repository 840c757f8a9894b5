// A sound's pages given back byte for byte, stored once however often the
// sound is written, and refused when what is stored no longer holds them.

#include <sqlite3.h>
#include <zlib.h>

#include "journal/database.h"
#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

// The journal's file, opened beside it as another program would.
Database raw(const std::string& path) {
    // Opened without SQLITE_OPEN_CREATE, so this fails instead of making an empty file when the
    // journal was never created; the check records the error and the test goes on.
    auto db = Database::open(path, SQLITE_OPEN_READWRITE, 5s);
    EXPECT_TRUE(db) << (db ? "" : db.error());
    return std::move(db).value();
}

// Counts a table's rows in the raw file. A failed query records the error and returns -1, which no
// expected count matches, so the caller's comparison fails too.
std::int64_t count(Database& db, const std::string& table) {
    auto n = db.integer("SELECT count(*) FROM " + table);
    EXPECT_TRUE(n) << (n ? "" : n.error());
    return n ? *n : -1;
}

TEST_F(JournalFixture, PagesComeBackByteForByte) {
    Journal journal = open();
    // One, two and 3000 pages, each written as its own sound with the page count also as the last
    // argument, so each round stores different pages.
    for (std::size_t pages : {1u, 2u, 3000u}) {
        const Write w = write_on(board, "son.wav", pages, static_cast<unsigned>(pages));
        auto id = journal.record_pending(w.as_told(), {});
        ASSERT_TRUE(id) << id.error();
        // The pages come back by the id record_pending returned, with no confirmation from a board
        // listing in between.
        auto back = journal.pages(*id);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, w.pages) << pages << " pages";
    }
}

TEST_F(JournalFixture, TheSamePagesAreStoredOnce) {
    {
        Journal journal = open();
        const std::int64_t a = write_and_confirm(journal, board, "a.wav", 200, 7);
        // After the format, the same name, page count and last argument give a second sound row
        // with pages identical to the first.
        format(journal, board);
        const std::int64_t again = write_and_confirm(journal, board, "a.wav", 200, 7);
        // A sound with other pages. The counts below are therefore three sounds but two contents
        // rows: a and again share one, and b has its own.
        write_and_confirm(journal, board, "b.wav", 200, 8);
        EXPECT_NE(a, again);
        EXPECT_EQ(*journal.pages(a), *journal.pages(again));
    }
    Database db = raw(path());
    EXPECT_EQ(count(db, "sounds"), 3);
    EXPECT_EQ(count(db, "contents"), 2);
}

// Silence and steady tones are most of many sounds: zlib takes them down.
TEST_F(JournalFixture, PagesAreStoredCompressed) {
    {
        Journal journal = open();
        // Every byte of every page is then set to the same value, which compresses far below its
        // raw size.
        Write w = write_on(board, "calme.wav", 1000, 1);
        for (auto& page : w.pages)
            page.fill(0x80);
        ASSERT_TRUE(journal.record_pending(w.as_told(), {}));
    }
    Database db = raw(path());
    auto stored = db.integer("SELECT length(pages) FROM contents");
    ASSERT_TRUE(stored);
    // The raw pages are 1000 × 255 = 255000 bytes, so the stored blob must be under 12750, a
    // twentieth of that.
    EXPECT_LT(*stored, 1000 * 255 / 20);
}

struct DamageCase {
    const char* why;
    const char* sql;  // run on the journal's file; ?1 is the damaged blob when used
    // Builds the blob bound to ?1 from the bytes read out of the file. It is nullptr when the
    // statement binds nothing; each captureless lambda below converts to this pointer.
    std::vector<std::uint8_t> (*blob)(std::vector<std::uint8_t> stored);
    // The text expected after the prefix that every refusal shares.
    std::string reason;
};

class DamagedPages : public JournalFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPages, AreRefusedWithTheReason) {
    const auto& c = GetParam();
    std::int64_t id = 0;
    {
        Journal journal = open();
        // Only one sound is written, so contents has a single row and the unfiltered SELECT and
        // UPDATE below reach exactly that row.
        id = write_and_confirm(journal, board, "klaxon.wav", 300, 3);
    }
    {
        Database db = raw(path());
        auto read = db.prepare("SELECT pages FROM contents");
        ASSERT_TRUE(read && *read->step());
        // The stored bytes are copied out before the damaging statement runs, since the blob
        // builders start from them.
        const auto stored = read->blob(0);
        auto damage = db.prepare(c.sql);
        ASSERT_TRUE(damage) << damage.error();
        // Only cases whose statement uses ?1 supply a builder; the others run their SQL as it
        // stands.
        if (c.blob)
            damage->bind_blob(1, c.blob(stored));
        ASSERT_TRUE(damage->run());
    }
    // Reopened after the damage, the journal reads what the file now holds.
    Journal journal = open();
    auto pages = journal.pages(id);
    ASSERT_FALSE(pages) << c.why;
    // The refusal names the stored sound and ends with the case's reason.
    EXPECT_EQ(pages.error(),
              "les pages du son « klaxon.wav » ne peuvent pas être relues intactes du carnet : " +
                  c.reason)
        << c.why;
}

// Each case damages the single contents row in its own way. The bytes are changed, cut short or
// swapped for other valid pages; or page_count is set to 301, 299 or 2^40; or sha256 is
// overwritten.
INSTANTIATE_TEST_SUITE_P(
    Journal, DamagedPages,
    ::testing::Values(
        DamageCase{"a byte of the stored pages changed", "UPDATE contents SET pages = ?1",
                   [](std::vector<std::uint8_t> b) {
                       // Flips one bit of the middle byte, so the blob keeps its length but no
                       // longer inflates.
                       b[b.size() / 2] ^= 0x10;
                       return b;
                   },
                   "données compressées illisibles"},
        DamageCase{"the stored pages cut short", "UPDATE contents SET pages = ?1",
                   [](std::vector<std::uint8_t> b) {
                       // Halving the blob leaves a truncated zlib stream.
                       b.resize(b.size() / 2);
                       return b;
                   },
                   "données compressées illisibles"},
        DamageCase{"other pages, well formed, in their place", "UPDATE contents SET pages = ?1",
                   [](std::vector<std::uint8_t>) {
                       // pages_of(300, 4) instead of the (300, 3) that was written. They are
                       // compressed with zlib into a compressBound-sized buffer and trimmed to the
                       // size compress reports. They inflate to the expected 300 × 255 bytes, so
                       // only the hash check can refuse them.
                       const auto other = pages_of(300, 4);
                       std::vector<std::uint8_t> b(compressBound(300 * 255));
                       uLongf size = b.size();
                       compress(b.data(), &size, reinterpret_cast<const Bytef*>(other.data()),
                                300 * 255);
                       b.resize(size);
                       return b;
                   },
                   "empreinte SHA-256 différente"},
        DamageCase{"a page more counted than stored", "UPDATE contents SET page_count = 301",
                   nullptr, "taille inattendue"},
        DamageCase{"a page fewer counted than stored", "UPDATE contents SET page_count = 299",
                   nullptr, "taille inattendue"},
        DamageCase{"a count no sound could have", "UPDATE contents SET page_count = 1 << 40",
                   nullptr, "taille inattendue"},
        DamageCase{"the recorded hash changed", "UPDATE contents SET sha256 = zeroblob(32)",
                   nullptr, "empreinte SHA-256 différente"}));

// A damaged copy of a sound's pages is put right when the same sound is
// written again: the pages just sent are known good.
TEST_F(JournalFixture, WritingTheSameSoundAgainRepairsItsDamagedPages) {
    std::int64_t id = 0;
    {
        Journal journal = open();
        id = write_and_confirm(journal, board, "a.wav", 50, 5);
    }
    {
        Database db = raw(path());
        // A single zero byte in place of the pages, which cannot be inflated.
        ASSERT_TRUE(db.execute("UPDATE contents SET pages = x'00'"));
    }
    Journal journal = open();
    ASSERT_FALSE(journal.pages(id));
    // The same name, page count and last argument give the same pages. They are stored over the
    // damaged copy that the first id still refers to.
    write_and_confirm(journal, board, "a.wav", 50, 5);
    auto pages = journal.pages(id);
    ASSERT_TRUE(pages) << pages.error();
    // The first id, not the new one, now reads back intact.
    EXPECT_EQ(*pages, pages_of(50, 5));
}

TEST_F(JournalFixture, ASoundNotKeptHasNoPages) {
    Journal journal = open();
    // An entry that no write from this journal made, already on the board before the write.
    board.info.sound_entries.push_back({"autre_outil", 4096, 2024, 0x21, 1, 1, 1});
    write_and_confirm(journal, board, "a.wav", 10, 1);
    // The foreign entry is listed first, so sounds[0] is that entry. It has an id in the set,
    // though the journal holds no pages for it.
    const std::int64_t foreign = (*journal.current_set(SERIAL))->sounds[0].id;
    auto pages = journal.pages(foreign);
    ASSERT_FALSE(pages);
    EXPECT_EQ(pages.error(), "le son « autre_outil » n'est pas dans le carnet");
    // An id the journal never gave out is refused as well.
    EXPECT_FALSE(journal.pages(12345));
}

}  // namespace
}  // namespace tovexa::journal::testing
