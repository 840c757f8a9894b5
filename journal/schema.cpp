/*
 * Holds the journal's only migration step, the full version-1 schema, and applies steps one
 * transaction at a time. Inside each transaction the version is read again before acting. A step
 * is skipped when the version already reaches it. The whole run is refused when the version is
 * beyond the last known step, or when the version is 0 and sqlite_master already lists some
 * object. The SQL of a step and the new user_version are written in the same transaction, and the
 * version is written only after that SQL succeeded.
 */
#include "journal/schema.h"

namespace tovexa::journal {
namespace {

constexpr std::string_view VERSION_1 = R"(
CREATE TABLE boards (
  id INTEGER PRIMARY KEY,
  serial TEXT NOT NULL UNIQUE,
  total_blocks INTEGER NOT NULL DEFAULT 0,
  first_seen TEXT NOT NULL,
  last_seen TEXT NOT NULL
);
CREATE TABLE contents (
  id INTEGER PRIMARY KEY,
  sha256 BLOB NOT NULL UNIQUE,
  page_count INTEGER NOT NULL,
  pages BLOB NOT NULL
);
CREATE TABLE sounds (
  id INTEGER PRIMARY KEY,
  board_id INTEGER NOT NULL REFERENCES boards(id),
  state INTEGER NOT NULL,
  place INTEGER NOT NULL,
  sent_name TEXT NOT NULL,
  stored_name TEXT NOT NULL,
  size INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  day INTEGER NOT NULL,
  month INTEGER NOT NULL,
  year INTEGER NOT NULL,
  hour INTEGER NOT NULL,
  content_id INTEGER REFERENCES contents(id),
  source_path TEXT NOT NULL DEFAULT '',
  source_sha256 BLOB,
  range_start INTEGER,
  range_end INTEGER,
  fade_in INTEGER NOT NULL DEFAULT 0,
  fade_out INTEGER NOT NULL DEFAULT 0,
  normalize INTEGER NOT NULL DEFAULT 0,
  trim_silence INTEGER NOT NULL DEFAULT 0,
  rewrite_of INTEGER REFERENCES sounds(id),
  written_at TEXT NOT NULL,
  confirmed_at TEXT,
  program_version TEXT NOT NULL
);
CREATE INDEX sounds_by_board ON sounds(board_id, id);
CREATE INDEX sounds_by_name ON sounds(board_id, stored_name);
CREATE TABLE sets (
  id INTEGER PRIMARY KEY,
  board_id INTEGER NOT NULL REFERENCES boards(id),
  reason INTEGER NOT NULL,
  made_at TEXT NOT NULL,
  aim INTEGER NOT NULL DEFAULT 0,
  change_id INTEGER REFERENCES sets(id),
  change_state INTEGER
);
CREATE INDEX sets_by_board ON sets(board_id, id);
CREATE TABLE set_sounds (
  set_id INTEGER NOT NULL REFERENCES sets(id),
  position INTEGER NOT NULL,
  sound_id INTEGER NOT NULL REFERENCES sounds(id),
  PRIMARY KEY (set_id, position)
) WITHOUT ROWID;
CREATE INDEX set_sounds_by_sound ON set_sounds(sound_id);
)";

// Steps must be in ascending version order, since migrate takes the last entry as the newest
// version it knows.
constexpr Migration MIGRATIONS[] = {{1, VERSION_1}};

// Tables, indexes, views or triggers of anyone's.
Result<bool> holds_anything(Database& db) {
    // sqlite_master lists every table, index, view and trigger of the database, whoever made them.
    auto count = db.integer("SELECT count(*) FROM sqlite_master");
    if (!count)
        return std::move(count).take_error();
    return *count > 0;
}

}  // namespace

std::span<const Migration> journal_migrations() {
    return MIGRATIONS;
}

Result<int> schema_version(Database& db) {
    auto version = db.integer("PRAGMA user_version");
    if (!version)
        return std::move(version).take_error();
    return static_cast<int>(*version);
}

std::string newer_schema_text(const std::string& path, int found, int known) {
    return "le carnet " + path + " vient d'une version plus récente de Tovexa (schéma " +
           std::to_string(found) + ", celle-ci connaît jusqu'au " + std::to_string(known) +
           ") : il est laissé tel quel";
}

std::string foreign_file_text(const std::string& path) {
    return "le fichier " + path + " n'est pas un carnet de Tovexa : il est laissé tel quel";
}

Status migrate(Database& db, std::span<const Migration> steps, const std::string& path) {
    // With no steps the loop never runs, so migrate succeeds without reading the database.
    const int last = steps.empty() ? 0 : steps.back().version;
    for (const Migration& step : steps) {
        auto transaction = Transaction::begin(db);
        if (!transaction)
            return std::move(transaction).take_error();
        // Read again under the write lock: another process may have made
        // this step, or more, since this one looked.
        auto version = schema_version(db);
        if (!version)
            return std::move(version).take_error();
        // For example, a file at version 2 when the last step is 1 is refused unchanged, with the
        // text naming both numbers.
        if (*version > last)
            return fail(newer_schema_text(path, *version, last));
        // Another process that already made this step, or a later one, leaves nothing to do here.
        if (*version >= step.version)
            continue;
        // Only a version-0 file is checked for foreign objects; a file at any later version is
        // taken as a journal.
        if (*version == 0) {
            auto foreign = holds_anything(db);
            if (!foreign)
                return std::move(foreign).take_error();
            if (*foreign)
                return fail(foreign_file_text(path));
        }
        if (auto made = db.execute(step.sql); !made)
            return made;
        // Setting the version after the step's SQL means a failed step never marks the file as
        // migrated.
        if (auto set = db.execute("PRAGMA user_version = " + std::to_string(step.version)); !set)
            return set;
        if (auto committed = transaction->commit(); !committed)
            return committed;
    }
    return {};
}

}  // namespace tovexa::journal
