#include "audio/wav_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/wav_muxer.h"
#include "common/removed_on_signal.h"
#include "common/temporary_file.h"
#include "common/unique_fd.h"
#include "common/write_all.h"

extern "C" {
#include <libavutil/error.h>
}

namespace tovexa::audio {

namespace {

// The WAV header and the room FFmpeg's muxer may fill in later.
constexpr std::size_t HEADER_BYTES = 4096;
// As many symbolic links as the system itself follows before ELOOP.
constexpr int MAX_LINK_DEPTH = 40;

Error system_failure() {
    return fail(std::string("écriture audio : ") + std::strerror(errno));
}

// 0, or the system's failure as an FFmpeg code.
int write_bytes(int fd, std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return write_all(fd, text) ? 0 : AVERROR(errno);
}

// A file that seeks.
class FileOutput final : public MuxOutput {
public:
    explicit FileOutput(int fd) : fd_(fd) {}
    int write(std::span<const std::uint8_t> bytes) override { return write_bytes(fd_, bytes); }
    std::int64_t seek(std::int64_t offset, int whence) override {
        const off_t moved = ::lseek(fd_, static_cast<off_t>(offset), whence);
        return moved < 0 ? AVERROR(errno) : moved;
    }

private:
    int fd_;
};

// Follows a position as a file would, for the outputs that do not seek.
class Position {
public:
    std::int64_t seek(std::int64_t offset, int whence, std::int64_t end) {
        const std::int64_t base = whence == SEEK_CUR ? at : whence == SEEK_END ? end : 0;
        if (base + offset < 0) {
            return AVERROR(EINVAL);
        }
        at = base + offset;
        return at;
    }
    std::int64_t at = 0;
};

// The first run: nothing is kept but the final state of the header.
class HeaderCapture final : public MuxOutput {
public:
    int write(std::span<const std::uint8_t> bytes) override {
        const auto start = static_cast<std::size_t>(position_.at);
        if (start < HEADER_BYTES) {
            const std::size_t kept = std::min(bytes.size(), HEADER_BYTES - start);
            if (header_.size() < start + kept) {
                header_.resize(start + kept);
            }
            std::copy_n(bytes.begin(), kept, header_.begin() + static_cast<std::ptrdiff_t>(start));
        }
        position_.at += static_cast<std::int64_t>(bytes.size());
        end_ = std::max(end_, position_.at);
        return 0;
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        return position_.seek(offset, whence, end_);
    }
    std::vector<std::uint8_t> take_header() && { return std::move(header_); }

private:
    Position position_;
    std::int64_t end_ = 0;
    std::vector<std::uint8_t> header_;
};

// The second run, straight to the stream: each byte goes out once, the
// header's as the first run left them; going back over what is already
// out is only allowed inside the header, whose bytes are final already.
class StreamOutput final : public MuxOutput {
public:
    StreamOutput(int fd, std::vector<std::uint8_t> header) : fd_(fd), header_(std::move(header)) {}

    int write(std::span<const std::uint8_t> bytes) override {
        const std::int64_t at = position_.at;
        position_.at += static_cast<std::int64_t>(bytes.size());
        if (at < sent_) {
            if (position_.at > static_cast<std::int64_t>(header_.size())) {
                return AVERROR(ESPIPE);
            }
            const auto behind = static_cast<std::size_t>(std::min(sent_ - at, position_.at - at));
            bytes = bytes.subspan(behind);
        }
        if (bytes.empty()) {
            return 0;
        }
        if (position_.at - static_cast<std::int64_t>(bytes.size()) != sent_) {
            return AVERROR(ESPIPE);
        }
        const auto start = static_cast<std::size_t>(sent_);
        if (start < header_.size()) {
            const std::size_t from_header = std::min(bytes.size(), header_.size() - start);
            if (int failed = write_bytes(fd_, std::span(header_).subspan(start, from_header))) {
                return failed;
            }
            bytes = bytes.subspan(from_header);
        }
        sent_ = position_.at;
        return write_bytes(fd_, bytes);
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        const std::int64_t moved = position_.seek(offset, whence, sent_);
        return moved > sent_ ? AVERROR(ESPIPE) : moved;
    }

private:
    int fd_;
    std::vector<std::uint8_t> header_;
    Position position_;
    std::int64_t sent_ = 0;
};

// The rule the system keeps for links in a folder every user may write to
// (/tmp): a link left there by another user than the folder's owner may
// lead to any file of ours, and is followed for nobody else.
bool planted_link(const std::string& path, const struct stat& link) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat shared {};
    if (::stat(folder.c_str(), &shared) != 0)
        return false;
    const bool everyones = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    return everyones && link.st_uid != ::geteuid() && link.st_uid != shared.st_uid;
}

// Where writing `path` lands: the file a chain of symbolic links ends at
// (created there if it does not exist yet), so that the links stay links.
Result<std::string> link_target(std::string path) {
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        if (planted_link(path, info))
            return fail("écriture audio : " + path +
                        " est un lien laissé par un autre utilisateur dans un dossier partagé : "
                        "il n'est pas suivi ; choisissez un autre nom");
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return system_failure();
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = target.starts_with('/') || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return system_failure();
}

// The new file takes the place of the old one with its permissions, and
// its owner and group where the system lets this user give them.
void keep_attributes(int fd, const struct stat& old) {
    (void)::fchmod(fd, old.st_mode & 07777);
    // At least the group, when the owner cannot be given; if not even that,
    // the file stays this user's.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    // Given away, the file may have lost set-id bits: set them again.
    (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

Status refuse_output_over_input(const std::string& input, const std::string& output,
                                int stream_fd) {
    struct stat in {};
    struct stat out {};
    if (::stat(input.c_str(), &in) != 0)
        return {};  // the reading will say why
    const int got = output == "-" ? ::fstat(stream_fd, &out) : ::stat(output.c_str(), &out);
    if (got == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return fail(TEXT_OUTPUT_IS_INPUT);
    return {};
}

bool names_open_file(const std::string& output, int fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(output.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

Status write_wav_stream(std::span<const std::int16_t> samples, int fd) {
    HeaderCapture capture;
    if (Status captured = mux_wav(samples, capture); !captured) {
        return captured;
    }
    StreamOutput stream(fd, std::move(capture).take_header());
    return mux_wav(samples, stream);
}

Status write_wav_file(std::span<const std::int16_t> samples, const std::string& named) {
    // Before anything is opened through the links, a device included.
    auto target = link_target(named);
    if (!target)
        return std::move(target).take_error();
    // A pipe or a device, however named: /dev/stdout links to a name such as
    // "pipe:[1234]", which no file stands beside.
    if (struct stat reached {}; ::stat(named.c_str(), &reached) == 0 &&
                                !S_ISREG(reached.st_mode) && !S_ISDIR(reached.st_mode)) {
        UniqueFd device(::open(named.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (device.get() < 0)
            return system_failure();
        return write_wav_stream(samples, device.get());
    }
    const std::string& path = *target;
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // Pipes and devices were taken above; what is left that is no file is a
    // folder.
    if (exists && !S_ISREG(info.st_mode)) {
        errno = EISDIR;
        return system_failure();
    }

    // The rename would replace a file its owner made read-only: refused as
    // writing into it would be.
    if (exists && ::access(path.c_str(), W_OK) != 0 && errno == EACCES)
        return fail("écriture audio : " + path +
                    " est protégé en écriture : choisissez un autre nom ou changez ses droits");
    // A sound of ten minutes takes a while to write: Ctrl-C meanwhile must
    // not leave its tens of megabytes beside the output.
    RemovedOnSignal removed_on_signal;
    auto temporary = create_temporary_beside(path);
    if (!temporary) {
        return fail("écriture audio : " + temporary.error());
    }
    removed_on_signal.guard(temporary->path);
    Status written;
    {
        UniqueFd file(temporary->fd);
        if (exists)
            keep_attributes(file.get(), info);
        FileOutput output(file.get());
        written = mux_wav(samples, output);
        if (written && ::fsync(file.get()) != 0) {
            written = system_failure();
        }
    }
    if (written && ::rename(temporary->path.c_str(), path.c_str()) != 0) {
        written = system_failure();
    }
    if (!written) {
        ::unlink(temporary->path.c_str());
    }
    return written;
}

}  // namespace tovexa::audio
