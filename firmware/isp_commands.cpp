/*
 * Turns each bootloader command into its text, numbers in decimal and every command ended by CR
 * through line(), and reads a return code line back into a number. The overloads without sectors
 * cover FIRST_SECTOR to LAST_SECTOR.
 */
#include "firmware/isp_commands.h"

#include <charconv>
#include <cstdint>

#include "firmware/flash_blocks.h"

namespace tovexa::firmware {
namespace {

std::string line(std::string text) {
    return text + '\r';
}

bool is_space(char c) {
    // The range '\t' to '\r' takes tab, LF, VT, FF and CR, so a reply's line ending trims away
    // with its spaces.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string sectors(unsigned first, unsigned last) {
    return std::to_string(first) + ' ' + std::to_string(last);
}

}  // namespace

std::string handshake_command() {
    return line(std::string(SYNCHRONIZED));
}
std::string crystal_command() {
    return line(std::to_string(CRYSTAL_KHZ));
}
std::string identify_command() {
    return line(IDENTIFY_ECHO);
}
std::string unlock_command() {
    return line("U " + std::to_string(UNLOCK_CODE) + ' ');
}
std::string prepare_command() {
    return prepare_command(FIRST_SECTOR, LAST_SECTOR);
}
std::string erase_command() {
    return erase_command(FIRST_SECTOR, LAST_SECTOR);
}
std::string prepare_command(unsigned first_sector, unsigned last_sector) {
    return line("P " + sectors(first_sector, last_sector));
}
std::string erase_command(unsigned first_sector, unsigned last_sector) {
    return line("E " + sectors(first_sector, last_sector));
}
std::string echo_command(bool on) {
    return line(on ? "A 1" : "A 0");
}

std::string write_ram_command(std::uint32_t ram_address) {
    // One write carries a single BLOCK_SIZE half; the copy then takes UNIT_SIZE bytes from
    // RAM_BUFFER_FIRST, which covers both halves because RAM_BUFFER_SECOND is 0x1000'0200 + 512.
    return line("W " + std::to_string(ram_address) + ' ' + std::to_string(BLOCK_SIZE));
}

std::string copy_command(std::uint32_t flash_offset) {
    return line("C " + std::to_string(flash_offset) + ' ' + std::to_string(RAM_BUFFER_FIRST) + ' ' +
                std::to_string(UNIT_SIZE));
}

std::string compare_command(std::uint32_t flash_address, std::uint32_t ram_address,
                            std::uint32_t count) {
    return line("M " + std::to_string(flash_address) + ' ' + std::to_string(ram_address) + ' ' +
                std::to_string(count));
}

std::string_view trim_left(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trim_right(std::string_view text) {
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int32_t> parse_return_code(std::string_view line) {
    std::string_view digits = trim_right(trim_left(line));
    // The sign is noted and stripped here, so from_chars only ever sees bare digits and '+' is
    // accepted too; for example " -19\r" trims to "-19" and gives -19, while a lone "-" leaves
    // nothing and gives nullopt.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Read as 64 bits, so a value just past the 32-bit range is caught below rather than failing
    // inside from_chars; only a longer digit string fails there.
    std::int64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc{})
        return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace tovexa::firmware
