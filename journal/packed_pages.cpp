#include "journal/packed_pages.h"

#include <zlib.h>

#include <cstring>

namespace tovexa::journal {
namespace {

// Twelve-bit samples leave zlib little to find; its fastest level finds
// nearly as much as its best, at a fraction of the time a write waits for.
constexpr int COMPRESSION_LEVEL = Z_BEST_SPEED;
// zlib's deflate never inflates one byte into more than 1032.
constexpr std::size_t MOST_INFLATION = 1032;

}  // namespace

PackedPages pack_pages(std::span<const audio::SoundPage> pages) {
    PackedPages packed;
    packed.page_count = pages.size();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pages.data());
    const std::span<const std::uint8_t> run(bytes, pages.size() * audio::PAGE_BYTES);
    static_assert(sizeof(audio::SoundPage) == audio::PAGE_BYTES);
    packed.sha256 = sha256_of(run);
    uLongf size = compressBound(static_cast<uLong>(run.size()));
    packed.compressed.resize(size);
    // Cannot fail: the buffer is as large as zlib says it may need.
    compress2(packed.compressed.data(), &size, run.data(), static_cast<uLong>(run.size()),
              COMPRESSION_LEVEL);
    packed.compressed.resize(size);
    return packed;
}

Result<std::vector<audio::SoundPage>> unpack_pages(std::span<const std::uint8_t> compressed,
                                                   std::size_t page_count, const Sha256& expected) {
    // A count no sound could have, or that these bytes could not inflate
    // to, is refused before anything is allocated for it.
    constexpr std::size_t MOST_PAGES = audio::MAX_BUFFER_SAMPLES / audio::PAGE_SAMPLES;
    if (page_count > MOST_PAGES ||
        page_count * audio::PAGE_BYTES > (compressed.size() + 1) * MOST_INFLATION)
        return fail("taille inattendue");
    std::vector<audio::SoundPage> pages(page_count);
    const std::size_t wanted = page_count * audio::PAGE_BYTES;
    // One byte more than the pages: a run that fills it is too long.
    std::vector<std::uint8_t> run(wanted + 1);
    uLongf size = static_cast<uLongf>(run.size());
    const int code =
        uncompress(run.data(), &size, compressed.data(), static_cast<uLong>(compressed.size()));
    if (code == Z_BUF_ERROR && size == run.size())
        return fail("taille inattendue");
    if (code != Z_OK)
        return fail("données compressées illisibles");
    if (size != wanted)
        return fail("taille inattendue");
    run.resize(wanted);
    if (sha256_of(run) != expected)
        return fail("empreinte SHA-256 différente");
    if (wanted != 0)
        std::memcpy(pages.data(), run.data(), wanted);
    return pages;
}

}  // namespace tovexa::journal
