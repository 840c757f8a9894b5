#pragma once
// Where the journal lives, and the folder and file made private before the
// database is opened in them.
//
// TOVEXA_JOURNAL names the database file when it is set and not empty (the
// tests and the simulated board use it). Otherwise the file is
// journal.sqlite in Tovexa's data folder: $XDG_DATA_HOME/tovexa when
// XDG_DATA_HOME is an absolute path, else ~/.local/share/tovexa; on macOS
// ~/Library/Application Support/Tovexa.
//
// The journal holds the owner's sounds and the paths of their files, so it
// is the owner's alone: a missing folder is created 0700 (its missing
// parents too), a missing file 0600, before SQLite opens it, and SQLite
// gives its -wal and -shm files the database file's mode. A folder or a
// file that exists with wider modes is narrowed to 0700 or 0600 when it is
// Tovexa's own (the data folder, the database and its -wal and -shm); the
// folder TOVEXA_JOURNAL names is the owner's choice, and is left as it is.

#include <string>

#include "common/result.h"

namespace tovexa::journal {

inline constexpr const char* JOURNAL_ENV = "TOVEXA_JOURNAL";
inline constexpr const char* JOURNAL_FILE_NAME = "journal.sqlite";

struct JournalPlace {
    std::string path;         // the database file
    bool own_folder = false;  // its folder is Tovexa's data folder, narrowed to 0700
};

// From the variables' values (null when unset): pure, so that every case
// is tested without touching the environment. Fails only when no folder can
// be found at all (no TOVEXA_JOURNAL and no home).
Result<JournalPlace> journal_place(const char* journal_env, const char* xdg_data_home,
                                   const char* home);
// The same, from this process's environment (the home from the password
// database when HOME is unset).
Result<JournalPlace> journal_place_from_environment();

// Makes the folder and the file as above. Failure: "{path} : {the system's
// description}".
Status prepare_place(const JournalPlace& place);

}  // namespace tovexa::journal
