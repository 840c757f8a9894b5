#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/board_format.h"
#include "common/result.h"

namespace tovexa::audio {

using SoundPage = std::array<std::uint8_t, PAGE_BYTES>;

// Packs each pair A, B (A the earlier) into three bytes:
//   byte 0 = bits 7..4 of B | bits 7..4 of A (in the low nibble)
//   byte 1 = bits 15..8 of A
//   byte 2 = bits 15..8 of B
// so bits 3..0 of every sample are dropped. Only whole pages of PAGE_SAMPLES
// are made; the samples left over are not sent.
std::vector<SoundPage> pack_sound_pages(std::span<const std::int16_t> mono);

// A sound shorter than one page (or trimmed to nothing) packs into no page
// at all: written, it would take one of the board's places for nothing.
inline constexpr const char* EMPTY_SOUND_TEXT = "son vide : rien à écrire";

// EMPTY_SOUND_TEXT for fewer than PAGE_SAMPLES samples.
Status refuse_empty_sound(std::span<const std::int16_t> mono);

// What the board plays from the pages of `mono`: the samples of the whole
// pages, each with bits 3..0 cleared, so the 12 bits the pages carry stand
// at the top of a 16-bit sample.
std::vector<std::int16_t> board_playback(std::vector<std::int16_t> mono);

}  // namespace tovexa::audio
