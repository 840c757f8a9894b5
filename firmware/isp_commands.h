#pragma once
// The bootloader's command texts and the reading of its return codes: the
// NXP LPC ISP command set, numbers in decimal, each command ended by CR.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovexa::firmware {

inline constexpr std::string_view AUTOBAUD = "?";
inline constexpr std::string_view SYNCHRONIZED = "Synchronized";
inline constexpr std::string_view OK = "OK";
inline constexpr std::uint32_t CRYSTAL_KHZ = 12000;
inline constexpr std::uint32_t UNLOCK_CODE = 23130;  // fixed by the LPC ISP command set
inline constexpr unsigned FIRST_SECTOR = 0;
inline constexpr unsigned LAST_SECTOR = 7;
inline constexpr std::uint32_t RAM_BUFFER_FIRST = 0x1000'0200;
inline constexpr std::uint32_t RAM_BUFFER_SECOND = 0x1000'0400;
inline constexpr char IDENTIFY_ECHO[] = "J";
// The compare command's answer when flash and RAM differ; the offset of the
// first difference follows on a line of its own.
inline constexpr std::int32_t COMPARE_ERROR = 10;
// A command that the code read protection forbids. The boot ROM reads the
// protection word as the part starts, so a protection erased since then
// still holds until the next restart.
inline constexpr std::int32_t CODE_READ_PROTECTED = 19;
// While the bootloader runs, its boot ROM is mapped over the start of the
// flash: a compare there reads the ROM.
inline constexpr std::uint32_t BOOT_ROM_SHADOW_SIZE = 512;

std::string handshake_command();
std::string crystal_command();
std::string identify_command();
std::string unlock_command();   // "U 23130 \r": the space before CR is part of it
std::string prepare_command();  // sectors FIRST_SECTOR to LAST_SECTOR
std::string erase_command();
std::string prepare_command(unsigned first_sector, unsigned last_sector);
std::string erase_command(unsigned first_sector, unsigned last_sector);
std::string echo_command(bool on);
std::string write_ram_command(std::uint32_t ram_address);
std::string copy_command(std::uint32_t flash_offset);
std::string compare_command(std::uint32_t flash_address, std::uint32_t ram_address,
                            std::uint32_t count);

// A return code line: trimmed, an optional sign, decimal digits only, within
// a signed 32-bit integer.
std::optional<std::int32_t> parse_return_code(std::string_view line);

std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);

}  // namespace tovexa::firmware
