/*
 * Reads a whole file into memory with POSIX calls, growing a byte vector in 256 KiB steps until
 * read returns zero. A small wrapper closes the descriptor on each return path, and failures carry
 * strerror's text for errno.
 */
#include "audio/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovexa::audio {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Error system_failure() {
    return fail(std::strerror(errno));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return system_failure();
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    // Only a regular file reports a useful size; for a pipe or a failed fstat the vector simply
    // grows.
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    constexpr std::size_t CHUNK = 256 * 1024;
    while (true) {
        const std::size_t old_size = bytes.size();
        // The vector is grown before the read and cut back to what arrived, so it never holds
        // unread bytes; EINTR retries after restoring the size.
        bytes.resize(old_size + CHUNK);
        const ssize_t got = ::read(file.get(), bytes.data() + old_size, CHUNK);
        if (got < 0 && errno == EINTR) {
            bytes.resize(old_size);
            continue;
        }
        if (got < 0) {
            return system_failure();
        }
        bytes.resize(old_size + static_cast<std::size_t>(got));
        // Zero bytes read means end of file.
        if (got == 0) {
            return bytes;
        }
    }
}

}  // namespace tovexa::audio
