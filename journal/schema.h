#pragma once
// The journal's tables, and the steps that bring a database of any earlier
// version to the current one. The version is SQLite's user_version: 0 for a
// new, empty file. Each step runs in a transaction of its own that also
// sets the version, so a database is always at one version or the next,
// never in between; a process that finds a step already made by another
// (both opened the same new file) skips it.
//
// Tables of version 1:
//   boards      one per serial number: its memory at its last reading, when
//               first and last seen
//   contents    one per distinct sound content: the SHA-256 of its pages,
//               their count, and the pages compressed (packed_pages.h)
//   sounds      one per sound Tovexa wrote (pending, stored, never stored),
//               or saw on a board beside one it wrote (not kept): its place,
//               names, listed size and date fields, content, origin, times,
//               the program's version
//   sets        one per change of a board's set of sounds, and one per aim of
//               a change in progress (journal.h tells the model)
//   set_sounds  the sounds of a set, in the board's order
//
// Stored codes: sounds.state 0 pending, 1 stored, 2 never stored, 3 not
// kept; sets.reason 0 write, 1 format, 2 remove, 3 restore, 4 copy;
// sets.change_state (aims only) 0 open, 1 done, 2 superseded, 3 abandoned.

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "journal/database.h"

namespace tovexa::journal {

struct Migration {
    int version;           // what the database is once the step is made
    std::string_view sql;  // the step, from version - 1
};

inline constexpr int JOURNAL_SCHEMA_VERSION = 1;

std::span<const Migration> journal_migrations();

// PRAGMA user_version, read without changing anything.
Result<int> schema_version(Database& db);

std::string newer_schema_text(const std::string& path, int found, int known);
std::string foreign_file_text(const std::string& path);

// Makes the steps the database has not had yet. A database of version 0
// that already holds tables is some other program's, and one past the last
// step a later Tovexa's: both are refused and left as they are.
Status migrate(Database& db, std::span<const Migration> steps, const std::string& path);

}  // namespace tovexa::journal
