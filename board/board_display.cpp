#include "board/board_display.h"

#include <cstdio>

#include "common/utf8.h"

namespace tovexa::board {
namespace {

std::string format_seconds(const char* format, float seconds) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(seconds));
    return text;
}

}  // namespace

float blocks_seconds(std::uint32_t blocks) {
    return static_cast<float>(blocks) * SECONDS_PER_BLOCK;
}

std::string seconds_text(float seconds) {
    return format_seconds("%.1f", seconds);
}

float sound_seconds(std::uint32_t size) {
    return blocks_seconds(size >> 12);
}

std::string sound_line(const SoundEntry& entry) {
    return with_controls_escaped(entry.name) + "  ·  " + seconds_text(sound_seconds(entry.size)) +
           " s";
}

std::uint32_t free_blocks(const BoardInfo& info) {
    return info.used_blocks > info.total_blocks ? 0 : info.total_blocks - info.used_blocks;
}

float memory_fraction(const BoardInfo& info) {
    if (info.total_blocks == 0)
        return 0.0f;
    return static_cast<float>(info.used_blocks) / static_cast<float>(info.total_blocks);
}

std::string memory_text(const BoardInfo& info) {
    return "Mémoire : " + seconds_text(blocks_seconds(info.used_blocks)) + " s utilisées · " +
           seconds_text(blocks_seconds(free_blocks(info))) + " s disponibles (" +
           format_seconds("%.0f", blocks_seconds(info.total_blocks)) + " s au total)";
}

std::string device_line(const BoardInfo& info) {
    return "Bruiteur " + with_controls_escaped(info.serial) + " · " +
           std::to_string(info.sound_entries.size()) + " son(s)";
}

}  // namespace tovexa::board
