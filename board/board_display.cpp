/*
 * Turns the board's counts of blocks and bytes into seconds and into the French lines shown for a
 * board, its sounds and its memory; each seconds figure shown in full passes through
 * seconds_tenths.
 */
#include "board/board_display.h"

#include <cmath>
#include <cstdio>

#include "common/utf8.h"

namespace tovexa::board {

float blocks_seconds(std::uint32_t blocks) {
    return static_cast<float>(blocks) * SECONDS_PER_BLOCK;
}

std::int64_t seconds_tenths(float seconds) {
    // Ten times a float is exact in a double: the rounding sees the value
    // itself, not a product already rounded.
    return std::llround(static_cast<double>(seconds) * 10.0);
}

double shown_seconds(float seconds) {
    return static_cast<double>(seconds_tenths(seconds)) / 10.0;
}

std::string seconds_text(float seconds) {
    // The sign is written apart and the digits come from the absolute tenths: -5 tenths would
    // otherwise split into 0 and -5 and read "0.-5"; here it reads "-0.5".
    const std::int64_t tenths = seconds_tenths(seconds);
    const std::int64_t whole = std::llabs(tenths);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%lld", tenths < 0 ? "-" : "",
                  static_cast<long long>(whole / 10), static_cast<long long>(whole % 10));
    return text;
}

std::uint32_t blocks_taken(std::uint64_t bytes) {
    // A size read from the board is 32 bits: far below 2^32 blocks.
    return static_cast<std::uint32_t>((bytes + BLOCK_BYTES - 1) / BLOCK_BYTES);
}

float sound_seconds(std::uint32_t size) {
    // 4096 bytes give 1 block, 0.0617 s, shown as "0.1".
    return blocks_seconds(blocks_taken(size));
}

std::string sound_line(const SoundEntry& entry) {
    return with_controls_escaped(entry.name) + "  ·  " + seconds_text(sound_seconds(entry.size)) +
           " s";
}

std::uint32_t free_blocks(const BoardInfo& info) {
    // Compared first because the fields are unsigned: more used than total would otherwise wrap to
    // a huge count.
    return info.used_blocks > info.total_blocks ? 0 : info.total_blocks - info.used_blocks;
}

float memory_fraction(const BoardInfo& info) {
    if (info.total_blocks == 0)
        return 0.0f;
    return static_cast<float>(info.used_blocks) / static_cast<float>(info.total_blocks);
}

std::string memory_text(const BoardInfo& info) {
    char total[32];
    std::snprintf(total, sizeof total, "%.0f",
                  static_cast<double>(blocks_seconds(info.total_blocks)));
    return "Mémoire : " + seconds_text(blocks_seconds(info.used_blocks)) + " s utilisées · " +
           seconds_text(blocks_seconds(free_blocks(info))) + " s disponibles (" + total +
           " s au total)";
}

std::string device_line(const BoardInfo& info) {
    return "Bruiteur " + with_controls_escaped(info.serial) + " · " +
           std::to_string(info.sound_entries.size()) + " son(s)";
}

}  // namespace tovexa::board
