#pragma once
// The flash image the firmware text describes, read by one parser in two
// modes: leniently, where a record that cannot be trusted is skipped and
// never reported, or strictly, where the first such record refuses the text
// with its line number.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovexa::firmware {

// 125 units of 1 024 bytes: the usable flash, not 128 KiB.
inline constexpr std::size_t FLASH_IMAGE_SIZE = 128'000;
inline constexpr std::uint8_t ERASED_BYTE = 0xFF;
// The boot ROM starts the application only when the first eight vector words
// add up to zero; the word at this offset makes them so.
inline constexpr std::size_t VECTOR_CHECKSUM_OFFSET = 0x1C;

using FlashImage = std::vector<std::uint8_t>;

// FLASH_IMAGE_SIZE bytes of ERASED_BYTE with the text's data records laid in.
// Lenient: malformed records and those failing their checksum are skipped,
// the byte count is not consulted, extended linear addresses (04) are
// ignored, data past the image is dropped and the end record stops nothing.
FlashImage parse_intel_hex(std::string_view hex_text);

// The same image, from a text that a file chosen by a user must be: every
// non-empty line a well-formed record whose checksum and byte count hold,
// extended segment (02) and linear (04) addresses honoured, no data at or
// past the image's end, an end record (01) to close it and nothing after it
// but empty lines. Anything else is refused as
// "fichier Intel HEX refusé, ligne {n} : {reason}".
Result<FlashImage> parse_intel_hex_strictly(std::string_view hex_text);

// Stores the two's complement of the first seven little-endian words at
// VECTOR_CHECKSUM_OFFSET.
void fill_vector_checksum(FlashImage& image);

}  // namespace tovexa::firmware
