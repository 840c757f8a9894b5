#pragma once
// The checks an image passes before any port is opened: the built-in image
// at build time, a maker's file chosen at run time, with the same code.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "firmware/flash_blocks.h"

namespace tovexa::firmware {

// Far more than the HEX text of a whole flash: a larger file is no firmware.
inline constexpr std::size_t MAX_FIRMWARE_FILE = 1024 * 1024;

// Sectors 0 to 7, the only ones the session prepares and erases.
inline constexpr std::size_t WRITABLE_FLASH_SIZE = 8 * 4096;

// The code read protection word the boot ROM reads at start-up, and the
// values that mean something to it (any other value means none).
inline constexpr std::size_t CRP_WORD_OFFSET = 0x2FC;
inline constexpr std::uint32_t CRP1 = 0x12345678;
inline constexpr std::uint32_t CRP2 = 0x87654321;
// These two shut the serial bootloader out for good: the part could never
// be flashed again through the TOVEX.
inline constexpr std::uint32_t CRP3 = 0x43218765;
inline constexpr std::uint32_t NO_ISP = 0x4E697370;

// The part's RAM (8 KiB). The initial stack pointer lies in (RAM_START,
// RAM_END]: the stack grows down, its first push stores below the pointer.
inline constexpr std::uint32_t RAM_START = 0x1000'0000;
inline constexpr std::uint32_t RAM_END = 0x1000'2000;

inline constexpr const char* TEXT_NO_BLOCK =
    "ce fichier ne contient aucune donnée à programmer (un firmware Intel HEX est attendu) : "
    "programmation refusée";
inline constexpr const char* TEXT_LOCKS_ISP_OUT =
    "ce firmware verrouillerait définitivement la programmation série : programmation refusée";

struct CheckedImage {
    std::vector<FlashBlock> blocks;  // as the session sends them, vector checksum filled in
    // CRP1 or CRP2: allowed. The boot ROM reads the word as the part
    // starts, so the protection takes hold at the restart after the flash.
    bool read_protected = false;
};

// The image of a HEX text, or why it must not be flashed: a record the
// strict reading refuses (parse_intel_hex_strictly), no data at all, data
// beyond sector 7, a protection word that locks the bootloader out, or no
// vector table (a stack pointer in the RAM, a reset handler in the flash).
Result<CheckedImage> check_image(std::string_view hex_text);

}  // namespace tovexa::firmware
