#include "sim/state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <variant>

#include "common/write_all.h"

namespace tovexa::sim {
namespace {

// Another process may replace the file between our open and our lock; each
// time that happens the open starts again.
constexpr int OPEN_ATTEMPTS = 3;
// As the system's own limit on links followed in one path (ELOOP).
constexpr int MAX_LINK_HOPS = 40;

std::string system_text(int err) {
    return std::generic_category().message(err);
}

Error read_failed(const std::string& path, int err) {
    return fail("lecture de l'état simulé " + path + " échouée: " + system_text(err));
}

Error save_failed(const std::string& path, int err) {
    return fail("enregistrement de l'état simulé " + path + " échoué: " + system_text(err));
}

std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The rename is only lasting once the folder that records it is on disk.
void sync_folder(const std::string& path) {
    const UniqueFd folder(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        (void)::fsync(folder.get());
}

// A complete copy of `text` on disk under a fresh name beside `path`.
struct Temporary {
    std::string name;
    int fd;
};

Result<Temporary> write_temporary(const std::string& path, std::string_view text) {
    std::string name = path + ".tmp-XXXXXX";
    // Closed on exec: a program started meanwhile would keep the lock.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return save_failed(path, errno);
    if (!write_all(fd, text) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return save_failed(path, err);
    }
    return Temporary{std::move(name), fd};
}

bool same_file(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Read whole, bounded: a huge file is not a state and is not read further.
Result<std::string> read_bounded(int fd, const std::string& path) {
    std::string text;
    char chunk[16384];
    while (text.size() <= MAX_STATE_BYTES) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return read_failed(path, errno);
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

struct AlreadyThere {};
using Created = std::variant<int, AlreadyThere>;

// Creates the file holding `fresh`, locked before anyone can see it. A file
// that appears meanwhile is left alone: link never replaces one.
Result<Created> create_locked(const std::string& path, std::string_view fresh) {
    auto temporary = write_temporary(path, fresh);
    if (!temporary)
        return std::move(temporary).take_error();
    UniqueFd fd(temporary->fd);
    const int linked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0
                           ? ::link(temporary->name.c_str(), path.c_str())
                           : -1;
    const int err = errno;
    ::unlink(temporary->name.c_str());
    if (linked != 0 && err == EEXIST)
        return Created{AlreadyThere{}};
    if (linked != 0)
        return save_failed(path, err);
    sync_folder(path);
    return Created{fd.release()};
}

// Where a chain of symbolic links ends, each relative one taken from the
// folder of its link; `path` itself when it is no link. The state lives
// there: replacing the link by a file would leave the target behind.
std::string final_target(const std::string& path) {
    std::filesystem::path current(path);
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
            break;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

}  // namespace

Result<std::string> StateFile::lock_and_read(std::string_view fresh) {
    const std::string target = final_target(path_);
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        // Non-blocking, so that a FIFO named by mistake cannot hang the open.
        UniqueFd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno != ENOENT)
                return read_failed(target, errno);
            auto created = create_locked(target, fresh);
            if (!created)
                return std::move(created).take_error();
            if (const int* held = std::get_if<int>(&*created)) {
                locked_.reset(*held);
                return std::string(fresh);
            }
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return fail(LOCK_HELD_TEXT);
            return read_failed(target, errno);
        }
        if (!same_file(fd.get(), target))
            continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0)
            return read_failed(target, errno);
        // Anything but a regular file gives text that is refused as a state.
        if (!S_ISREG(info.st_mode))
            return std::string();
        auto text = read_bounded(fd.get(), target);
        if (!text)
            return text;
        locked_.reset(fd.release());
        return text;
    }
    return fail(LOCK_HELD_TEXT);
}

Status StateFile::replace(std::string_view text) {
    const std::string target = final_target(path_);
    auto temporary = write_temporary(target, text);
    if (!temporary)
        return std::move(temporary).take_error();
    UniqueFd fd(temporary->fd);
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    if (locked() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::unlink(temporary->name.c_str());
        return save_failed(target, err);
    }
    if (::rename(temporary->name.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary->name.c_str());
        return save_failed(target, err);
    }
    sync_folder(target);
    if (locked()) {
        // The old file's lock goes with it; the new one is already held.
        locked_.reset(fd.release());
    }
    return {};
}

}  // namespace tovexa::sim
