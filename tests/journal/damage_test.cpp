// A journal that cannot be used is never written over: a damaged one is set
// aside under a dated name and a new one started, said once; a newer one,
// or another program's database, is refused and left exactly as it was.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "journal/database.h"
#include "journal/schema.h"
#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that two listings of one folder compare equal whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

struct NotAJournalCase {
    // Printed as the case's name in test names and failures through the fixture's PrintTo.
    const char* why;
    std::string bytes;
};

class DamagedAtOpen : public JournalFixture,
                      public ::testing::WithParamInterface<NotAJournalCase> {};

TEST_P(DamagedAtOpen, IsSetAsideAndANewOneStartedSaidOnce) {
    const auto& c = GetParam();
    // The bytes replace whatever is at the journal's path before it is opened.
    std::ofstream(path(), std::ios::binary) << c.bytes;
    auto opened = open_journal_at(place(), options());
    ASSERT_TRUE(opened.journal) << c.why << ": " << opened.journal.error();
    // The aside name is the journal path, ".damaged-" and the fixture clock's starting time, with
    // dashes where a time would have colons.
    const std::string aside = path() + ".damaged-2026-12-15T10-00-00";
    ASSERT_TRUE(opened.notice) << c.why;
    // Only the part before the first " (" is compared, so whatever follows in parentheses is not
    // checked.
    EXPECT_EQ(opened.notice->substr(0, opened.notice->find(" (")),
              "le carnet " + path() + " était endommagé")
        << c.why;
    EXPECT_NE(
        opened.notice->find("mis de côté sous " + aside + " et un nouveau carnet est commencé"),
        std::string::npos)
        << *opened.notice;
    EXPECT_EQ(file_text(aside), c.bytes) << c.why << ": kept as it was";
    // The new journal works, and the next opening says nothing more.
    write_and_confirm(*opened.journal, board, "a.wav", 3, 1);
    auto again = open_journal_at(place(), options());
    ASSERT_TRUE(again.journal);
    EXPECT_FALSE(again.notice) << c.why;
    EXPECT_EQ(file_text(aside), c.bytes) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Journal, DamagedAtOpen,
                         ::testing::Values(NotAJournalCase{"text in place of the database",
                                                           std::string(4096, 'x')},
                                           NotAJournalCase{"the header of a database over garbage",
                                                           std::string("SQLite format 3\0", 16) +
                                                               std::string(8192, '\x7f')}));

TEST_F(JournalFixture, ASecondSetAsideOnTheSameSecondTakesAnotherName) {
    const std::string first = path() + ".damaged-2026-12-15T10-00-00";
    // A file already holding the aside name must be kept; the new aside takes the same name with
    // "-2".
    std::ofstream(first) << "earlier";
    std::ofstream(path()) << std::string(4096, 'x');
    auto opened = open_journal_at(place(), options());
    ASSERT_TRUE(opened.journal);
    EXPECT_EQ(file_text(first), "earlier");
    EXPECT_EQ(file_text(first + "-2"), std::string(4096, 'x'));
}

// Damage found in the middle of use (a page of a table overwritten): the
// operation fails saying so, the file goes aside, the next one works.
TEST_F(JournalFixture, DamageFoundInUseSetsTheFileAsideOnce) {
    Journal journal = open();
    // The rounds grow the tables so that the file reaches past the 8192-byte offset overwritten
    // below. Each round moves the clock two minutes, 80 in all.
    for (int i = 0; i < 40; ++i) {
        write_and_confirm(journal, board, "s" + std::to_string(i) + ".wav", 1, i);
        format(journal, board);
    }
    ASSERT_TRUE(journal.boards());
    {
        // A second connection, closed at the end of the block, moves the write-ahead log into the
        // main file and empties it. The overwrite then hits the pages the journal reads rather
        // than copies kept in the log.
        Database db = Database::open(path(), SQLITE_OPEN_READWRITE, 5s).value();
        ASSERT_TRUE(db.execute("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const auto size = fs::file_size(path());
    {
        // Every page past the first two: the tables' pages, not the header.
        std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(8192);
        // The filler is exactly size - 8192 bytes, so the file keeps its length.
        file << std::string(size - 8192, '\xA5');
    }
    // Snapshot of the damaged bytes, compared later with the file set aside.
    const std::string damaged = file_text(path());
    // The journal opened before the damage finds it at its next read.
    auto history = journal.history(SERIAL);
    ASSERT_FALSE(history);
    // Only the prefix up to "T" is checked, since the clock has moved 80 minutes and the time part
    // is no longer the starting one.
    const std::string aside = path() + ".damaged-2026-12-15T";
    EXPECT_EQ(history.error().substr(0, history.error().find(" (")),
              "le carnet " + path() + " était endommagé");
    EXPECT_NE(history.error().find("mis de côté sous " + aside), std::string::npos)
        << history.error();
    // The same journal goes on with a new file.
    write_and_confirm(journal, board, "apres.wav", 2, 99);
    auto boards = journal.boards();
    ASSERT_TRUE(boards) << boards.error();
    EXPECT_EQ(boards->size(), 1u);
    bool kept = false;
    // Companion files ending in -wal or -shm are skipped; the damaged file must be kept byte for
    // byte under some aside name.
    for (const auto& name : names_in(scratch.path()))
        kept |= name.starts_with("journal.sqlite.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm") && file_text(scratch / name) == damaged;
    EXPECT_TRUE(kept) << "the damaged file is kept as it was";
}

// An ASSERT failure here returns only from this helper, not from the calling test.
void make_database(const std::string& path, const std::string& sql) {
    Database db = Database::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 5s).value();
    ASSERT_TRUE(db.execute(sql));
}

struct RefusedCase {
    const char* why;
    std::string sql;
    // Builds the expected error from the journal path.
    std::string (*text)(const std::string& path);
};

class RefusedFiles : public JournalFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFiles, AreLeftExactlyAsTheyWere) {
    const auto& c = GetParam();
    make_database(path(), c.sql);
    // Snapshots of the file's bytes and the folder's names, taken before the open they must
    // survive.
    const std::string before = file_text(path());
    const auto names = names_in(scratch.path());
    auto opened = open_journal_at(place(), options());
    ASSERT_FALSE(opened.journal) << c.why;
    EXPECT_EQ(opened.journal.error(), c.text(path())) << c.why;
    EXPECT_FALSE(opened.notice);
    EXPECT_EQ(file_text(path()), before) << c.why;
    EXPECT_EQ(names_in(scratch.path()), names) << c.why << ": nothing set aside, nothing added";
}

// The first two cases set user_version above JOURNAL_SCHEMA_VERSION, the second with the file in
// write-ahead mode. The third leaves the version at 0 but holds a table of its own.
INSTANTIATE_TEST_SUITE_P(
    Journal, RefusedFiles,
    ::testing::Values(
        RefusedCase{
            "a journal of a later Tovexa", "CREATE TABLE later (x); PRAGMA user_version = 7",
            [](const std::string& p) {
                return "le carnet " + p +
                       " vient d'une version plus récente de Tovexa (schéma 7, celle-ci "
                       "connaît jusqu'au " +
                       std::to_string(JOURNAL_SCHEMA_VERSION) + ") : il est laissé tel quel";
            }},
        RefusedCase{"a later journal kept in write-ahead mode",
                    "PRAGMA journal_mode = WAL; CREATE TABLE later (x); PRAGMA user_version = 9",
                    [](const std::string& p) {
                        return "le carnet " + p +
                               " vient d'une version plus récente de Tovexa (schéma 9, celle-ci "
                               "connaît jusqu'au " +
                               std::to_string(JOURNAL_SCHEMA_VERSION) +
                               ") : il est laissé tel quel";
                    }},
        RefusedCase{"another program's database", "CREATE TABLE notes (texte TEXT)",
                    [](const std::string& p) {
                        return "le fichier " + p +
                               " n'est pas un carnet de Tovexa : il est laissé tel quel";
                    }}));

// A later Tovexa may have changed the file since this one opened it.
TEST_F(JournalFixture, AMigrationThatFindsALaterVersionRefusesIt) {
    // Calls migrate directly on a file whose user_version is 5, a value this test expects to be
    // above JOURNAL_SCHEMA_VERSION.
    make_database(path(), "PRAGMA user_version = 5");
    Database db = Database::open(path(), SQLITE_OPEN_READWRITE, 5s).value();
    auto migrated = migrate(db, journal_migrations(), path());
    ASSERT_FALSE(migrated);
    EXPECT_NE(migrated.error().find("plus récente"), std::string::npos);
}

}  // namespace
}  // namespace tovexa::journal::testing
