/*
 * Hashes bytes already in memory in one pass, and a file by feeding 64 KiB reads into one running
 * nettle context until end of file. hex_text turns a digest into text. File failures come back as
 * the path followed by the system's message for the errno.
 */
#include "journal/sha256.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/unique_fd.h"

namespace tovexa::journal {
namespace {

Error file_failed(const std::string& path, int err) {
    return fail(path + " : " + std::generic_category().message(err));
}

}  // namespace

Sha256 sha256_of(std::span<const std::uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    Sha256 hash{};
    sha256_digest(&context, hash.size(), hash.data());
    return hash;
}

Result<Sha256> sha256_of_file(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO with no writer from hanging, so the S_ISREG check below
    // can refuse it.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return file_failed(path, errno);
    struct stat info {};
    // fstat on the open descriptor checks the very file that will be read, not a name that could
    // change in between.
    if (::fstat(fd.get(), &info) != 0)
        return file_failed(path, errno);
    if (!S_ISREG(info.st_mode))
        return fail(path + " : ce n'est pas un fichier ordinaire");
    sha256_ctx context;
    sha256_init(&context);
    std::array<std::uint8_t, 1 << 16> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return file_failed(path, errno);
        // End of file. An empty file leaves the context untouched and yields the hash of zero
        // bytes.
        if (n == 0)
            break;
        sha256_update(&context, static_cast<std::size_t>(n), chunk.data());
    }
    Sha256 hash{};
    sha256_digest(&context, hash.size(), hash.data());
    return hash;
}

std::string hex_text(const Sha256& hash) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(hash.size() * 2);
    for (std::uint8_t b : hash) {
        // High nibble then low: 0xA7 gives "a7".
        text.push_back(DIGITS[b >> 4]);
        text.push_back(DIGITS[b & 0x0F]);
    }
    return text;
}

}  // namespace tovexa::journal
