#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace tovexa {

namespace {

constexpr std::size_t READ_STEP = 64 * 1024;

Error system_failure(int error) {
    return fail(std::strerror(error));
}

Error too_large(std::size_t max_bytes) {
    return fail("fichier trop gros (plus de " + std::to_string(max_bytes) + " octets)");
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::size_t max_bytes) {
    // Non-blocking, so that opening a named pipe nobody writes to returns at
    // once; it is refused below, before anything is read.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return system_failure(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return system_failure(errno);
    if (S_ISDIR(info.st_mode))
        return system_failure(EISDIR);
    if (!S_ISREG(info.st_mode))
        return fail("ce n'est pas un fichier ordinaire");
    if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        return too_large(max_bytes);

    // Files under /proc tell no size, and a file may grow while it is read:
    // the loop stops one byte past the limit either way.
    std::vector<std::uint8_t> bytes(std::min(static_cast<std::size_t>(info.st_size), max_bytes) +
                                    1);
    std::size_t filled = 0;
    while (true) {
        if (filled > max_bytes)
            return too_large(max_bytes);
        if (filled == bytes.size())
            bytes.resize(std::min(bytes.size() + std::max(bytes.size(), READ_STEP), max_bytes + 1));
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_failure(errno);
        if (got == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace tovexa
