#pragma once
// Whether a sound may be written on a board: the window's rules, applied by
// every caller that writes. A sound is measured by what is sent for it: the
// blank page, then its data pages.

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::board {

inline constexpr std::size_t BLANK_PAGE_BYTES = 256;
inline constexpr std::uint8_t BLANK_PAGE_BYTE = 0xFF;
inline constexpr std::size_t MAX_SOUNDS = 3;
inline constexpr const char* SOUND_LIMIT_TEXT =
    "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres.";

enum class FitVerdict { Fits, TooManySounds, TooLong };

// Shaped for a line that shows a chosen sound against the board's free
// memory, as well as for the refusal.
struct SoundFit {
    FitVerdict verdict = FitVerdict::Fits;
    std::uint32_t blocks_needed = 0;
    std::uint32_t blocks_free = 0;

    float seconds_needed() const;
    float seconds_free() const;
};

// The blank page and `pages` pages of 255 bytes.
std::uint64_t sound_bytes(std::size_t pages);
// The size a board lists for a sound of `pages` pages: every data byte it
// was sent, the blank page's too (at most 2^32 - 1). The listing is what a
// sound is known by afterwards, so a write states it before it starts.
std::uint32_t listed_sound_size(std::size_t pages);
// A partial block counts whole.
std::uint32_t sound_blocks(std::size_t pages);

SoundFit sound_fit(const BoardInfo& board, std::size_t pages);

// "Durée sur le bruiteur : 12.3 s · place libre : 119.6 s": the sound
// against the memory it would go to, before it is written. The sound counts
// the blocks it takes, as the fit rule does (its blank page and a partial
// last block included), and as the list shows it once written.
std::string duration_line(const SoundFit& fit);

// The refusal's text: the limit notice, or
// "son trop long : {needed} s pour {free} s libres".
Status fit_status(const SoundFit& fit);

// The most samples a sound may have and still fit in `free_blocks` blocks
// (the samples left over after the last whole page are never sent): a
// decoding that passes it can stop, the sound cannot fit.
std::size_t samples_fitting(std::uint32_t free_blocks);
// "son trop long : dépasse les {free} s libres": the refusal of a
// sound whose decoding stopped at samples_fitting, its length unknown.
std::string beyond_free_text(std::uint32_t free_blocks);

}  // namespace tovexa::board
