#pragma once
// Whether the file the window analysed is still the one its name gives:
// the write sends what was analysed, heard and measured, or nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace tovexa::app {

// A file as the system knows it; another file under the same name, or the
// same file written to since, differs in one of these.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the name leads to no file the system lets us look at.
std::optional<FileIdentity> identity_of(const std::string& path);

enum class FileChange { Same, Gone, Unreadable, Changed };

// What became of the file named `path` since it was `analysed`.
FileChange change_since(const std::string& path, const FileIdentity& analysed);

}  // namespace tovexa::app
