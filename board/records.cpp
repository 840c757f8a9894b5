/*
 * Decodes the board's two records and drives the listing of sounds. check_info_reply screens a
 * CMD_INFO reply for an echo or too few fields. decode_info then splits the reply at 0x00 into
 * seven fields, makes each one valid UTF-8, and parses the two block counts as hexadecimal.
 * list_sounds sends CMD_SOUND_ENTRY, first with the "first" flag and then with the "next" flag,
 * and decodes each reply with decode_sound_entry until one ends the list, stopping after
 * MAX_LISTED_SOUNDS. The local UTF-8 helpers decode code points and trim white space for the field
 * parser and for the names.
 */
#include "board/records.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "board/frame.h"
#include "common/utf8.h"

namespace tovexa::board {
namespace {

// Exactly the code points that Unicode gives the White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Start of the code point that ends at `end` in valid UTF-8.
std::size_t last_code_point_start(std::string_view s, std::size_t end) {
    // Requires end > 0. Steps back over continuation bytes (10xxxxxx): for C3 A9 with end 2, index
    // 1 is skipped and 0 is returned.
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<std::uint8_t>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// Does no validation: the lead byte alone chooses the length. For C3 A9 the result is (0x03 << 6)
// | 0x29 = 0xE9, with length 2.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* length) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    const std::uint8_t b0 = b(0);
    if (b0 < 0x80)
        return *length = 1, b0;
    if (b0 < 0xE0)
        return *length = 2, (char32_t(b0 & 0x1F) << 6) | (b(1) & 0x3F);
    if (b0 < 0xF0) {
        *length = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    }
    *length = 4;
    return (char32_t(b0 & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) |
           (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// `text` must be valid UTF-8.
std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        const std::size_t start = last_code_point_start(text, text.size());
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, start, &length)))
            break;
        // Drops the whole last code point, so a three-byte space such as U+3000 goes in one step.
        text = text.substr(0, start);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    text = trim_end(text);
    while (!text.empty()) {
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, 0, &length)))
            break;
        // Uses the decoded length so multi-byte leading spaces are removed whole.
        text.remove_prefix(length);
    }
    return text;
}

// Unsigned 32-bit hexadecimal with one optional leading '+'; 0 otherwise.
std::uint32_t parse_blocks(std::string_view field) {
    std::string_view digits = trim(field);
    // Only one '+' is skipped; "++1" fails on the second one and gives 0.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return 0;
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return 0;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // The overflow is checked after every digit, so "100000000" gives 0. Any other character,
        // an inner space included, also gives 0. "+1F4" gives 500.
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<std::uint32_t>(value);
}

void append_code_point(std::string& out, std::uint8_t latin1) {
    if (latin1 < 0x80) {
        out.push_back(static_cast<char>(latin1));
    } else {
        // A Latin-1 byte above 0x7F becomes two UTF-8 bytes: 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
        out.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
    }
}

// The caller must pass at least four bytes.
std::uint32_t little_endian_32(std::span<const std::uint8_t> bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::string not_an_entry(std::size_t size) {
    // The singular is used for sizes 0 and 1.
    return std::string(NOT_AN_ENTRY_TEXT) + " (" + std::to_string(size) +
           (size > 1 ? " octets" : " octet") + " au lieu de " + std::to_string(SOUND_ENTRY_SIZE) +
           ")";
}

}  // namespace

BoardInfo decode_info(std::span<const std::uint8_t> payload) {
    // Starting with one field means an empty payload still ends up with seven empty fields.
    std::vector<std::string> fields(1);
    for (std::uint8_t b : payload) {
        if (b == 0x00) {
            // Once the seventh field is open, the next 0x00 ends it, and any later bytes are
            // ignored.
            if (fields.size() == INFO_FIELDS)
                break;
            fields.emplace_back();
        } else {
            fields.back().push_back(static_cast<char>(b));
        }
    }
    // Pads any missing fields with empty strings; it never shortens, since the loop stops at
    // seven.
    fields.resize(INFO_FIELDS);
    // This also meets trim's need for valid UTF-8 before parse_blocks runs.
    for (auto& field : fields)
        field = to_valid_utf8(field);

    BoardInfo info;
    info.product = fields[0];
    info.versions = fields[1];
    info.format_date = fields[2];
    info.memory_chip = fields[3];
    info.serial = fields[4];
    info.used_blocks = parse_blocks(fields[5]);
    info.total_blocks = parse_blocks(fields[6]);
    return info;
}

Status check_info_reply(std::uint8_t code, std::span<const std::uint8_t> payload) {
    // The request has no payload; its echo is the frame C > 08 00 00 AA 55.
    if (code == CMD_INFO && payload.empty())
        return fail(ECHO_TEXT);
    // Fields are the separators plus one, so six zero bytes pass even when the last field is
    // empty.
    const std::size_t fields =
        1 + static_cast<std::size_t>(std::count(payload.begin(), payload.end(), 0x00));
    if (fields < INFO_FIELDS)
        return fail(std::string(INCOMPLETE_RECORD_TEXT) + " (" + std::to_string(fields) +
                    (fields > 1 ? " champs" : " champ") + " sur " + std::to_string(INFO_FIELDS) +
                    ")");
    return {};
}

std::string decode_sound_name(std::span<const std::uint8_t> bytes) {
    const auto field = bytes.first(std::min(bytes.size(), SOUND_NAME_SIZE));
    std::string raw;
    for (std::uint8_t b : field)
        raw.push_back(static_cast<char>(b == 0 ? 0x20 : b));
    // This program sends names as UTF-8, which the board cuts to the field:
    // a field filled to its end may have lost the end of a character.
    if (field.size() == SOUND_NAME_SIZE && !is_valid_utf8(raw)) {
        // Walks back over at most three trailing continuation bytes.
        std::size_t start = raw.size();
        while (start > 0 && raw.size() - start < 3 &&
               (static_cast<unsigned char>(raw[start - 1]) & 0xC0) == 0x80)
            --start;
        // The byte before that run must be a lead byte, and everything before it must be valid.
        // For example, 15 ASCII bytes followed by 0xC3 are cut to 15, and 14 ASCII bytes followed
        // by E2 82 are cut to 14.
        if (start > 0 && static_cast<unsigned char>(raw[start - 1]) >= 0xC0 &&
            is_valid_utf8(std::string_view(raw).substr(0, start - 1)))
            raw.resize(start - 1);
    }
    if (is_valid_utf8(raw))
        return std::string(trim_end(raw));
    // Other tools wrote one byte per character.
    std::string name;
    // The fallback treats every byte as one Latin-1 character.
    for (char b : raw)
        append_code_point(name, static_cast<std::uint8_t>(b));
    return std::string(trim_end(name));
}

std::optional<SoundEntry> decode_sound_entry(std::span<const std::uint8_t> payload) {
    // A short payload reads as the end of the list; when the listing is Required, list_sounds has
    // already refused it before this point.
    if (payload.size() < SOUND_ENTRY_SIZE)
        return std::nullopt;
    const std::uint8_t kind = payload[24];
    if (kind == SOUND_KIND_NONE || kind == SOUND_KIND_END)
        return std::nullopt;

    SoundEntry entry;
    entry.name = decode_sound_name(payload.first(SOUND_NAME_SIZE));
    entry.size = little_endian_32(payload.subspan(16, 4));
    entry.kind = kind;
    entry.day = payload[25];
    entry.month = payload[26];
    // The year byte covers 2000 to 2255.
    entry.year = static_cast<std::uint16_t>(payload[27] + 2000);
    entry.hour = payload[28];
    return entry;
}

Result<std::vector<SoundEntry>> list_sounds(serial::SerialLink& link, Listing listing) {
    std::vector<SoundEntry> entries;
    // Only the first request carries SOUND_ENTRY_FIRST; the line at the end of the loop switches
    // to SOUND_ENTRY_NEXT.
    std::uint8_t which = SOUND_ENTRY_FIRST;
    for (;;) {
        if (auto sent = send_request(link, CMD_SOUND_ENTRY, std::span(&which, 1)); !sent) {
            return std::move(sent).take_error();
        }
        auto reply = read_reply(link);
        if (!reply)
            return std::move(reply).take_error();
        // Checked before decoding, so that a short reply fails instead of ending the list.
        if (listing == Listing::Required && reply->payload.size() < SOUND_ENTRY_SIZE)
            return fail(not_an_entry(reply->payload.size()));
        auto entry = decode_sound_entry(reply->payload);
        if (!entry)
            return entries;
        // The test comes before the push, so 256 entries are kept and a 257th sound fails the
        // listing.
        if (entries.size() == MAX_LISTED_SOUNDS)
            return fail(ENDLESS_LIST_TEXT);
        entries.push_back(std::move(*entry));
        which = SOUND_ENTRY_NEXT;
    }
}

}  // namespace tovexa::board
