#pragma once
// The flash image the firmware text describes. Parsing is lenient: a record
// that cannot be trusted is skipped, never reported.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovexa::firmware {

// 125 units of 1 024 bytes: the usable flash, not 128 KiB.
inline constexpr std::size_t FLASH_IMAGE_SIZE = 128'000;
inline constexpr std::uint8_t ERASED_BYTE = 0xFF;
// The boot ROM starts the application only when the first eight vector words
// add up to zero; the word at this offset makes them so.
inline constexpr std::size_t VECTOR_CHECKSUM_OFFSET = 0x1C;

using FlashImage = std::vector<std::uint8_t>;

// FLASH_IMAGE_SIZE bytes of ERASED_BYTE with the text's data records laid in.
FlashImage parse_intel_hex(std::string_view hex_text);

// Stores the two's complement of the first seven little-endian words at
// VECTOR_CHECKSUM_OFFSET.
void fill_vector_checksum(FlashImage& image);

}  // namespace tovexa::firmware
