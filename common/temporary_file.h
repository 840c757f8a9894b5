#pragma once
// A new file beside another, for writing it whole and then renaming it over
// the name: readers never see half a file, and whatever stood at the name (a
// link placed by someone else, a named pipe, another user's file) is never
// opened.

#include <string>

#include "common/result.h"

namespace tovexa {

struct TemporaryFile {
    std::string path;  // ".{name}.{pid}-{n}" in the folder of the final name, the name
                       // cut so that it stays within NAME_MAX
    int fd;            // the caller's to close
};

// Created here and now (never an existing name, not even a link), with read
// and write permission for everyone less the process's umask, as a new file
// at `path` would get. Failure: the system's description.
Result<TemporaryFile> create_temporary_beside(const std::string& path);

}  // namespace tovexa
