/*
 * Takes a stat snapshot of a file and compares a fresh one with the snapshot kept from the
 * analysis, sorting the result into gone, unreadable, changed or same.
 */
#include "app/controller/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace tovexa::app {
namespace {

FileIdentity identity(const struct stat& info) {
#ifdef __APPLE__
    // The modification time field is named differently on macOS and Linux.
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(modified.tv_sec),
            static_cast<std::int64_t>(modified.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return identity(info);
}

FileChange change_since(const std::string& path, const FileIdentity& analysed) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileChange::Gone : FileChange::Unreadable;
    if (identity(info) != analysed)
        return FileChange::Changed;
    // Non-blocking: a name that became a pipe has a new identity already,
    // but nothing here may wait.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // Opened only to prove the file is still readable; nothing is read.
    return file.get() < 0 ? FileChange::Unreadable : FileChange::Same;
}

}  // namespace tovexa::app
