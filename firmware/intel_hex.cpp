#include "firmware/intel_hex.h"

#include <optional>
#include <span>

namespace tovexa::firmware {
namespace {

constexpr std::size_t SHORTEST_RECORD = 11;  // ':' count(2) offset(4) type(2) checksum(2)
constexpr std::uint8_t TYPE_DATA = 0x00;
constexpr std::uint8_t TYPE_SEGMENT_BASE = 0x02;
constexpr std::size_t TYPE_INDEX = 3;  // byte index: count, offset high, offset low, type
constexpr std::size_t DATA_INDEX = 4;

std::optional<std::uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

std::optional<std::uint8_t> hex_pair(char high, char low) {
    const auto h = hex_digit(high);
    const auto l = hex_digit(low);
    if (!h || !l)
        return std::nullopt;
    return static_cast<std::uint8_t>(*h << 4 | *l);
}

// The record's bytes from after ':' up to, not including, the checksum pair,
// once the checksum has been verified.
std::optional<std::vector<std::uint8_t>> checked_record_bytes(std::string_view line) {
    // Every character after ':' must be a hex digit, so this also skips
    // lines with characters outside ASCII.
    if (line.size() < SHORTEST_RECORD || line.front() != ':')
        return std::nullopt;
    const std::string_view body = line.substr(1, line.size() - 3);
    // An odd body cannot be read as pairs; its last digit would be orphaned.
    if (body.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(body.size() / 2);
    unsigned sum = 0;
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const auto byte = hex_pair(body[i], body[i + 1]);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        sum += *byte;
    }
    const auto checksum = hex_pair(line[line.size() - 2], line[line.size() - 1]);
    if (!checksum || ((sum + *checksum) & 0xFF) != 0)
        return std::nullopt;
    return bytes;
}

// The data field read as one big-endian number, in 16-byte paragraphs; an
// empty field gives 0.
std::size_t segment_base(std::span<const std::uint8_t> field) {
    std::size_t value = 0;
    for (const std::uint8_t byte : field) {
        value = value << 8 | byte;
        // Any base past the image drops every byte alike; stop growing.
        if (value > FLASH_IMAGE_SIZE)
            value = FLASH_IMAGE_SIZE + 1;
    }
    return value * 16;
}

}  // namespace

FlashImage parse_intel_hex(std::string_view hex_text) {
    FlashImage image(FLASH_IMAGE_SIZE, ERASED_BYTE);
    std::size_t base = 0;
    while (!hex_text.empty()) {
        const std::size_t end = hex_text.find('\n');
        std::string_view line = hex_text.substr(0, end);
        hex_text.remove_prefix(end == std::string_view::npos ? hex_text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;

        const auto bytes = checked_record_bytes(line);
        if (!bytes)
            continue;
        const std::uint8_t type = (*bytes)[TYPE_INDEX];
        if (type == TYPE_DATA) {
            const std::size_t load_offset = std::size_t{(*bytes)[1]} << 8 | (*bytes)[2];
            for (std::size_t i = DATA_INDEX; i < bytes->size(); ++i) {
                const std::size_t position = base + load_offset + (i - DATA_INDEX);
                if (position < FLASH_IMAGE_SIZE)
                    image[position] = (*bytes)[i];
            }
        } else if (type == TYPE_SEGMENT_BASE) {
            base = segment_base(std::span(*bytes).subspan(DATA_INDEX));
        }
    }
    return image;
}

void fill_vector_checksum(FlashImage& image) {
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < VECTOR_CHECKSUM_OFFSET; offset += 4) {
        sum += static_cast<std::uint32_t>(image[offset]) |
               static_cast<std::uint32_t>(image[offset + 1]) << 8 |
               static_cast<std::uint32_t>(image[offset + 2]) << 16 |
               static_cast<std::uint32_t>(image[offset + 3]) << 24;
    }
    const std::uint32_t word = ~sum + 1;
    for (std::size_t i = 0; i < 4; ++i) {
        image[VECTOR_CHECKSUM_OFFSET + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

}  // namespace tovexa::firmware
