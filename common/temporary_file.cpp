#include "common/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tovexa {
namespace {

// Names left by other runs are passed over, up to this many.
constexpr int MAX_TEMPORARY_ATTEMPTS = 100;

// The name cut short enough that ".{name}{suffix}" stays a legal name,
// and cut between characters, since some file systems take only UTF-8.
std::string temporary_name(const std::string& name, const std::string& suffix) {
    const std::size_t room = NAME_MAX - 1 - suffix.size();
    std::size_t cut = std::min(name.size(), room);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    // Built by appending: GCC 12 warns (-Wrestrict, wrongly) on "." + a string.
    std::string temporary = ".";
    temporary.append(name, 0, cut).append(suffix);
    return temporary;
}

}  // namespace

Result<TemporaryFile> create_temporary_beside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    for (int attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
        std::string suffix = ".";
        suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(attempt));
        const std::string candidate = folder + temporary_name(name, suffix);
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
