#include "firmware/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace tovexa::firmware {
namespace {

constexpr std::size_t SHORTEST_RECORD = 11;  // ':' count(2) offset(4) type(2) checksum(2)
constexpr std::uint8_t TYPE_DATA = 0x00;
constexpr std::uint8_t TYPE_END = 0x01;
constexpr std::uint8_t TYPE_SEGMENT_BASE = 0x02;
constexpr std::uint8_t TYPE_START_SEGMENT = 0x03;
constexpr std::uint8_t TYPE_LINEAR_BASE = 0x04;
constexpr std::uint8_t TYPE_START_LINEAR = 0x05;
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

enum class Rules { Lenient, Strict };

constexpr const char* TEXT_MALFORMED = "enregistrement mal formé";
constexpr const char* TEXT_CHECKSUM = "somme de contrôle fausse";
constexpr const char* TEXT_COUNT = "nombre d'octets faux";
constexpr const char* TEXT_UNKNOWN_TYPE = "type d'enregistrement inconnu";
constexpr const char* TEXT_AFTER_END =
    "texte après l'enregistrement de fin (type 01) : deux fichiers mis bout à bout ?";
constexpr const char* TEXT_NO_END =
    "fichier Intel HEX refusé : enregistrement de fin (type 01) manquant, le fichier est "
    "peut-être tronqué";

struct Record {
    std::uint8_t claimed_count;
    std::size_t load_offset;
    std::uint8_t type;
    std::span<const std::uint8_t> data;
};

// The record's bytes from after ':' up to, not including, the checksum pair,
// once the checksum has been verified; else why the line cannot be trusted.
Result<std::vector<std::uint8_t>> checked_record_bytes(std::string_view line) {
    // Every character after ':' must be a hex digit, so this also refuses
    // lines with characters outside ASCII.
    if (line.size() < SHORTEST_RECORD || line.front() != ':')
        return fail(TEXT_MALFORMED);
    const std::string_view body = line.substr(1, line.size() - 3);
    // An odd body cannot be read as pairs; its last digit would be orphaned.
    if (body.size() % 2 != 0)
        return fail(TEXT_MALFORMED);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(body.size() / 2);
    unsigned sum = 0;
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const auto byte = hex_pair(body[i], body[i + 1]);
        if (!byte)
            return fail(TEXT_MALFORMED);
        bytes.push_back(*byte);
        sum += *byte;
    }
    const auto checksum = hex_pair(line[line.size() - 2], line[line.size() - 1]);
    if (!checksum)
        return fail(TEXT_MALFORMED);
    if (((sum + *checksum) & 0xFF) != 0)
        return fail(TEXT_CHECKSUM);
    return bytes;
}

Record record_of(const std::vector<std::uint8_t>& bytes) {
    return Record{bytes[0], std::size_t{bytes[1]} << 8 | bytes[2], bytes[TYPE_INDEX],
                  std::span(bytes).subspan(DATA_INDEX)};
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

std::string hex_address(std::size_t address) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%zX", address);
    return hex;
}

std::string past_the_end(std::size_t address) {
    return "adresse " + hex_address(address) + " au-delà de la fin de la mémoire flash (" +
           std::to_string(FLASH_IMAGE_SIZE) + " octets)";
}

// Where the strict rules part from the lenient ones, for a record whose
// checksum holds: the reason it is refused, if it is.
std::optional<std::string> strict_refusal(const Record& record, std::size_t base) {
    if (record.claimed_count != record.data.size())
        return TEXT_COUNT;
    switch (record.type) {
        case TYPE_DATA:
            if (!record.data.empty() &&
                base + record.load_offset + record.data.size() > FLASH_IMAGE_SIZE) {
                return "données à l'" +
                       past_the_end(std::max(base + record.load_offset, FLASH_IMAGE_SIZE));
            }
            return std::nullopt;
        case TYPE_END:
            return record.data.empty() ? std::nullopt : std::optional<std::string>(TEXT_MALFORMED);
        case TYPE_SEGMENT_BASE:
        case TYPE_LINEAR_BASE:
            if (record.data.size() != 2)
                return TEXT_MALFORMED;
            return std::nullopt;
        case TYPE_START_SEGMENT:
        case TYPE_START_LINEAR:
            return record.data.size() == 4 ? std::nullopt
                                           : std::optional<std::string>(TEXT_MALFORMED);
        default:
            return TEXT_UNKNOWN_TYPE;
    }
}

Result<FlashImage> parse(std::string_view hex_text, Rules rules) {
    const bool strict = rules == Rules::Strict;
    FlashImage image(FLASH_IMAGE_SIZE, ERASED_BYTE);
    // Strictly, each byte once: a record laid over another (two images
    // joined, a line repeated at another address) is not one firmware.
    std::vector<bool> given(strict ? FLASH_IMAGE_SIZE : 0, false);
    std::size_t base = 0;
    std::size_t line_number = 0;
    bool ended = false;
    const auto refuse = [&line_number](const std::string& reason) {
        return fail("fichier Intel HEX refusé, ligne " + std::to_string(line_number) + " : " +
                    reason);
    };
    while (!hex_text.empty()) {
        ++line_number;
        const std::size_t end = hex_text.find('\n');
        std::string_view line = hex_text.substr(0, end);
        hex_text.remove_prefix(end == std::string_view::npos ? hex_text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // Two files joined (`cat a.hex b.hex`) read as the first alone: what
        // follows its end record would be dropped without a word.
        if (ended)
            return refuse(TEXT_AFTER_END);

        const auto bytes = checked_record_bytes(line);
        if (!bytes) {
            if (strict)
                return refuse(bytes.error());
            continue;
        }
        const Record record = record_of(*bytes);
        if (strict) {
            if (auto refused = strict_refusal(record, base))
                return refuse(*refused);
        }
        if (record.type == TYPE_DATA) {
            for (std::size_t i = 0; i < record.data.size(); ++i) {
                const std::size_t position = base + record.load_offset + i;
                if (position >= FLASH_IMAGE_SIZE)
                    continue;
                if (strict && given[position])
                    return refuse("données en double à l'adresse " + hex_address(position) +
                                  ", déjà données plus haut");
                if (strict)
                    given[position] = true;
                image[position] = record.data[i];
            }
        } else if (record.type == TYPE_SEGMENT_BASE) {
            base = segment_base(record.data);
        } else if (record.type == TYPE_LINEAR_BASE && strict) {
            // Two bytes, checked above: the upper half of a 32-bit address.
            base = (std::size_t{record.data[0]} << 8 | record.data[1]) << 16;
        } else if (record.type == TYPE_END && strict) {
            ended = true;
        }
        // An address record that points at or past the end refuses the text
        // at its own line, before any data could be laid in the wrong place.
        if (strict && (record.type == TYPE_SEGMENT_BASE || record.type == TYPE_LINEAR_BASE) &&
            base >= FLASH_IMAGE_SIZE) {
            return refuse(past_the_end(base));
        }
    }
    if (strict && !ended)
        return fail(TEXT_NO_END);
    return image;
}

}  // namespace

FlashImage parse_intel_hex(std::string_view hex_text) {
    return *parse(hex_text, Rules::Lenient);
}

Result<FlashImage> parse_intel_hex_strictly(std::string_view hex_text) {
    return parse(hex_text, Rules::Strict);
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
