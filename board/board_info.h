#pragma once
// The board's information record and its stored sounds, as decoded values.

#include <cstdint>
#include <string>
#include <vector>

namespace tovexa::board {

// Seconds of sound held by one 4096-byte block of the board's memory.
inline constexpr float SECONDS_PER_BLOCK = 0.0617f;
inline constexpr std::uint32_t BLOCK_BYTES = 4096;

struct SoundEntry {
    std::string name;  // UTF-8
    std::uint32_t size = 0;
    std::uint16_t year = 0;
    std::uint8_t kind = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t hour = 0;
    friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

struct BoardInfo {
    std::string product;
    std::string versions;
    std::string format_date;
    std::string memory_chip;
    std::string serial;
    std::uint32_t used_blocks = 0;
    std::uint32_t total_blocks = 0;
    std::vector<SoundEntry> sound_entries;
    friend bool operator==(const BoardInfo&, const BoardInfo&) = default;
};

}  // namespace tovexa::board
