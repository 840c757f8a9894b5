/*
 * Measures a sound by the bytes sent for it (the blank page, then its data pages), rounds that up
 * to blocks, and sets it against a board record's free blocks and sound count to give a SoundFit
 * verdict. fit_status and duration_line turn a SoundFit into the refusal or the display line, both
 * in seconds derived from block counts. samples_fitting runs the measure backwards, from free
 * blocks to a sample ceiling a decoder can stop at, and beyond_free_text is the refusal that goes
 * with it.
 */
#include "board/sound_fit.h"

#include <algorithm>
#include <limits>
#include <string>

#include "audio/board_format.h"
#include "board/board_display.h"

namespace tovexa::board {

float SoundFit::seconds_needed() const {
    return blocks_seconds(blocks_needed);
}

float SoundFit::seconds_free() const {
    return blocks_seconds(blocks_free);
}

std::uint64_t sound_bytes(std::size_t pages) {
    // Widened before multiplying, so a large page count cannot wrap; with zero pages the result is
    // the blank page alone, 256 bytes.
    return BLANK_PAGE_BYTES + std::uint64_t{pages} * audio::PAGE_BYTES;
}

std::uint32_t listed_sound_size(std::size_t pages) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sound_bytes(pages), std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t sound_blocks(std::size_t pages) {
    // Decoding bounds a sound to MAX_BUFFER_SAMPLES, far below 2^32 blocks.
    return blocks_taken(sound_bytes(pages));
}

std::string duration_line(const SoundFit& fit) {
    return "Durée sur le bruiteur : " + seconds_text(fit.seconds_needed()) +
           " s · place libre : " + seconds_text(fit.seconds_free()) + " s";
}

SoundFit sound_fit(const BoardInfo& board, std::size_t pages) {
    SoundFit fit;
    fit.blocks_needed = sound_blocks(pages);
    fit.blocks_free = free_blocks(board);
    // The sound count is tested first, so a board already holding MAX_SOUNDS sounds reports
    // TooManySounds even when the sound is also too long; a sound needing exactly the free blocks
    // fits.
    if (board.sound_entries.size() >= MAX_SOUNDS)
        fit.verdict = FitVerdict::TooManySounds;
    else if (fit.blocks_needed > fit.blocks_free)
        fit.verdict = FitVerdict::TooLong;
    return fit;
}

Status fit_status(const SoundFit& fit) {
    switch (fit.verdict) {
        case FitVerdict::Fits:
            return {};
        case FitVerdict::TooManySounds:
            return fail(SOUND_LIMIT_TEXT);
        case FitVerdict::TooLong:
            // Leaves the switch so TooLong, and any other value, gets the length refusal below.
            break;
    }
    return fail("son trop long : " + seconds_text(fit.seconds_needed()) + " s pour " +
                seconds_text(fit.seconds_free()) + " s libres");
}

std::size_t samples_fitting(std::uint32_t free_blocks) {
    // Widened first: a 32-bit product of blocks and BLOCK_BYTES could wrap.
    const std::uint64_t bytes = std::uint64_t{free_blocks} * BLOCK_BYTES;
    if (bytes < BLANK_PAGE_BYTES)
        return 0;
    const std::uint64_t pages = (bytes - BLANK_PAGE_BYTES) / audio::PAGE_BYTES;
    // Samples after the last whole page are never sent, so up to PAGE_SAMPLES - 1 more still pack
    // into the same number of pages; with bytes exactly BLANK_PAGE_BYTES, pages is 0 and the
    // ceiling is PAGE_SAMPLES - 1.
    return static_cast<std::size_t>(pages * audio::PAGE_SAMPLES + audio::PAGE_SAMPLES - 1);
}

std::string beyond_free_text(std::uint32_t free_blocks) {
    const std::string free = seconds_text(blocks_seconds(free_blocks));
    return "son trop long : dépasse les " + free + " s libres";
}

}  // namespace tovexa::board
