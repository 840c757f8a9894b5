#pragma once
// The firmware as the bootloader takes it: 512-byte blocks, UU-encoded with
// their checksum line, paired so that each pair fills one 1 KiB unit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/intel_hex.h"

namespace tovexa::firmware {

inline constexpr std::size_t BLOCK_SIZE = 512;
inline constexpr std::size_t UNIT_SIZE = 1024;
inline constexpr std::size_t UU_BYTES_PER_LINE = 45;

struct FlashBlock {
    std::string encoded;   // UU lines and the decimal checksum line, each ended by CR
    std::uint32_t offset;  // flash address of the first byte, a multiple of BLOCK_SIZE
};

// UU lines of up to 45 bytes, then the sum of the 512 bytes in decimal.
std::string uuencode_block(std::span<const std::uint8_t, BLOCK_SIZE> block);

// Blocks of the image that are not all erased, each unit made whole with
// blank halves; ascending, first half then second half of each unit.
std::vector<FlashBlock> flash_blocks_of(const FlashImage& image);

// The image of a HEX text with its vector checksum filled in, as blocks.
std::vector<FlashBlock> build_flash_blocks(std::string_view hex_text);

}  // namespace tovexa::firmware
