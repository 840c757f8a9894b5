#pragma once
// The line that tells which image a flash would write, so that the user can
// match it against the maker's published size and checksum.

#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/firmware_job.h"

namespace tovexa::firmware {

// zlib's CRC-32, the one tools such as `crc32` and `gzip` print.
std::uint32_t crc32_of(std::string_view bytes);

// "Firmware intégré : {size} octets, CRC-32 {crc}", or the chosen file's path
// with the same, `text` being what was read of it.
std::string firmware_line(const ImageFile& file, std::string_view text);
// The same, reading the file, or naming why it cannot be read.
std::string firmware_line(const ImageFile& file);

}  // namespace tovexa::firmware
