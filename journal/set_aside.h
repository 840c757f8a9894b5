#pragma once
// A damaged journal is never written over: it is renamed, with its -wal and
// -shm, to "{path}.damaged-{UTC date}" ("journal.sqlite.damaged-2026-12-15T10-00-00",
// then "-2", "-3"… when that name is taken), so that nothing in it is lost
// and a new journal can start at the usual name.

#include <chrono>
#include <string>

#include "common/result.h"

namespace tovexa::journal {

// Gives the name the database file now has. `expected` is the file found
// damaged (its device and inode): a file another process has meanwhile set
// aside and replaced with a new journal is left alone, and that is no
// failure (the new name is then empty). Failure: the system's description.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
Result<FileIdentity> identity_of(const std::string& path);

Result<std::string> set_aside(const std::string& path, const FileIdentity& expected,
                              std::chrono::system_clock::time_point now);

std::string set_aside_text(const std::string& path, const std::string& aside,
                           const std::string& why);

}  // namespace tovexa::journal
