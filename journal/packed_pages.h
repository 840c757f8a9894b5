#pragma once
// A sound's pages as the journal keeps them: all of them, in order, as one
// run of bytes, known by the SHA-256 of that run and stored compressed with
// zlib. A sound is only ever written back whole, so it is kept whole: one
// hash to check on the way back, and zlib works on the whole sound rather
// than on 255 bytes at a time. Writing the same sound again (a restore, a
// copy, the same file with the same options) finds its pages already there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_pages.h"
#include "common/result.h"
#include "journal/sha256.h"

namespace tovexa::journal {

struct PackedPages {
    Sha256 sha256{};
    std::size_t page_count = 0;
    std::vector<std::uint8_t> compressed;
};

PackedPages pack_pages(std::span<const audio::SoundPage> pages);

// The pages, once they are found intact: inflated to exactly page_count
// pages, with the SHA-256 recorded for them. Failure: why they are not
// ("données compressées illisibles", "taille inattendue",
// "empreinte SHA-256 différente").
Result<std::vector<audio::SoundPage>> unpack_pages(std::span<const std::uint8_t> compressed,
                                                   std::size_t page_count, const Sha256& expected);

}  // namespace tovexa::journal
