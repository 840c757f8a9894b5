/*
 * Packs mono 16-bit samples into fixed-size pages, each pair of samples cut to 12 bits, and gives
 * the playback those pages produce. Both keep only whole pages, so refuse_empty_sound marks the
 * sounds that would give none.
 */
#include "audio/sound_pages.h"

namespace tovexa::audio {

static_assert(PAGE_SAMPLES % 2 == 0 && PAGE_SAMPLES / 2 * 3 == PAGE_BYTES);

std::vector<SoundPage> pack_sound_pages(std::span<const std::int16_t> mono) {
    std::vector<SoundPage> pages(mono.size() / PAGE_SAMPLES);
    const std::int16_t* sample = mono.data();
    for (SoundPage& page : pages) {
        for (std::size_t byte = 0; byte < PAGE_BYTES; byte += 3, sample += 2) {
            const auto a = static_cast<std::uint16_t>(sample[0]);
            const auto b = static_cast<std::uint16_t>(sample[1]);
            // Negative samples keep their two's-complement bits through the unsigned cast.
            // Example: A = 0x1234 and B = 0xABCD give the bytes 0xC3, 0x12, 0xAB.
            page[byte] = static_cast<std::uint8_t>((b & 0xF0) | ((a >> 4) & 0x0F));
            page[byte + 1] = static_cast<std::uint8_t>(a >> 8);
            page[byte + 2] = static_cast<std::uint8_t>(b >> 8);
        }
    }
    return pages;
}

Status refuse_empty_sound(std::span<const std::int16_t> mono) {
    if (mono.size() < PAGE_SAMPLES)
        return fail(EMPTY_SOUND_TEXT);
    return {};
}

std::vector<std::int16_t> board_playback(std::vector<std::int16_t> mono) {
    mono.resize(mono.size() / PAGE_SAMPLES * PAGE_SAMPLES);
    for (std::int16_t& sample : mono) {
        sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(sample) & 0xFFF0);
    }
    return mono;
}

}  // namespace tovexa::audio
