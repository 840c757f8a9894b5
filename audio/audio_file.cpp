#include "audio/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tovexa::audio {

namespace {

Error read_failure(const std::string& description) {
    return fail("lecture audio : " + description);
}

Error system_failure() {
    return read_failure(std::strerror(errno));
}

// The refusal of anything but a regular file, or none.
std::optional<Error> refusal(const struct stat& info) {
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return read_failure(std::strerror(EISDIR));
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return read_failure("un périphérique n'est pas un fichier audio");
    }
    if (S_ISFIFO(info.st_mode)) {
        return read_failure("un tube nommé n'est pas un fichier audio");
    }
    return read_failure("ce n'est pas un fichier ordinaire");
}

}  // namespace

Result<std::size_t> FileSource::read(std::uint8_t* into, std::size_t count) {
    while (true) {
        const ssize_t got = ::pread(file_.get(), into, count, static_cast<off_t>(position_));
        if (got >= 0) {
            position_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return fail(std::strerror(errno));
        }
    }
}

Result<std::unique_ptr<FileSource>> FileSource::open(const std::string& path) {
    // Looked at before it is opened: opening a serial port typed by mistake
    // would already move its modem lines.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return system_failure();
    }
    if (auto refused = refusal(info)) {
        return *refused;
    }
    // Not blocking, in case a named pipe has taken the file's place since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return system_failure();
    }
    std::unique_ptr<FileSource> source(new FileSource(fd));
    if (::fstat(fd, &info) != 0) {
        return system_failure();
    }
    if (auto refused = refusal(info)) {
        return *refused;
    }
    source->size_ = static_cast<std::uint64_t>(info.st_size);
    return source;
}

}  // namespace tovexa::audio
