#include "common/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovexa {
namespace {

// Names left by other runs are passed over, up to this many.
constexpr int MAX_TEMPORARY_ATTEMPTS = 100;

}  // namespace

Result<TemporaryFile> create_temporary_beside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (int attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
        const std::string candidate =
            folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return TemporaryFile{candidate, fd};
        if (errno != EEXIST)
            break;
    }
    return fail(std::strerror(errno));
}

}  // namespace tovexa
