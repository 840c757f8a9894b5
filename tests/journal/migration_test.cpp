// Bringing a database of an earlier version to the current one: step by
// step, each step whole or not at all, the rows kept.

#include <sqlite3.h>

#include <fstream>

#include "journal/database.h"
#include "journal/schema.h"
#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

Database raw(const std::string& path) {
    auto db = Database::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 5s);
    EXPECT_TRUE(db) << (db ? "" : db.error());
    return std::move(db).value();
}

std::int64_t version_of(const std::string& path) {
    Database db = raw(path);
    return *db.integer("PRAGMA user_version");
}

// An empty file is a database of version 0, as is one made by an older
// Tovexa before it kept anything.
TEST_F(JournalFixture, AVersionZeroDatabaseIsBroughtToTheCurrentSchema) {
    std::ofstream(path()).flush();
    ASSERT_EQ(version_of(path()), 0);
    Journal journal = open();
    EXPECT_EQ(version_of(path()), JOURNAL_SCHEMA_VERSION);
    write_and_confirm(journal, board, "a.wav", 3, 1);
    auto boards = journal.boards();
    ASSERT_TRUE(boards);
    EXPECT_EQ(boards->size(), 1u);
}

// The steps of a schema that grew twice, as later versions will.
constexpr Migration GROWN[] = {
    {1, "CREATE TABLE notes (id INTEGER PRIMARY KEY, texte TEXT NOT NULL)"},
    {2,
     "ALTER TABLE notes ADD COLUMN auteur TEXT NOT NULL DEFAULT 'inconnu'; "
     "CREATE INDEX notes_par_auteur ON notes(auteur)"},
};

TEST_F(JournalFixture, AnOlderDatabaseKeepsItsRowsThroughEachStep) {
    {
        Database db = raw(path());
        ASSERT_TRUE(migrate(db, std::span(GROWN).first(1), path()));
        ASSERT_TRUE(db.execute("INSERT INTO notes (texte) VALUES ('premier'), ('second')"));
    }
    ASSERT_EQ(version_of(path()), 1);
    Database db = raw(path());
    ASSERT_TRUE(migrate(db, GROWN, path()));
    EXPECT_EQ(*db.integer("PRAGMA user_version"), 2);
    EXPECT_EQ(*db.integer("SELECT count(*) FROM notes WHERE auteur = 'inconnu'"), 2);
    // Run again, nothing is done twice.
    ASSERT_TRUE(migrate(db, GROWN, path()));
    EXPECT_EQ(*db.integer("SELECT count(*) FROM notes"), 2);
}

TEST_F(JournalFixture, AStepThatFailsLeavesTheDatabaseAtItsVersion) {
    constexpr Migration BROKEN[] = {
        GROWN[0],
        GROWN[1],
        {3, "ALTER TABLE notes ADD COLUMN lu INTEGER; CREATE TABLE notes (x)"},
    };
    {
        Database db = raw(path());
        ASSERT_TRUE(migrate(db, std::span(BROKEN).first(2), path()));
    }
    Database db = raw(path());
    ASSERT_FALSE(migrate(db, BROKEN, path()));
    EXPECT_EQ(*db.integer("PRAGMA user_version"), 2);
    EXPECT_EQ(*db.integer("SELECT count(*) FROM pragma_table_info('notes') WHERE name = 'lu'"), 0)
        << "the first half of the failed step is undone";
}

// Two processes opening the same new file both find it at version 0; the
// second must not make the steps again.
TEST_F(JournalFixture, TwoConnectionsMigratingOneNewFileMakeEachStepOnce) {
    std::ofstream(path()).flush();
    Database first = raw(path());
    Database second = raw(path());
    ASSERT_EQ(*second.integer("PRAGMA user_version"), 0);
    ASSERT_TRUE(migrate(first, journal_migrations(), path()));
    auto again = migrate(second, journal_migrations(), path());
    EXPECT_TRUE(again) << again.error();
}

}  // namespace
}  // namespace tovexa::journal::testing
