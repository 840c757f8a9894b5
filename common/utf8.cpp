/*
 * Validates UTF-8 one sequence at a time. sequence_length checks the lead byte and the allowed
 * range of each continuation byte, and to_valid_utf8 and is_valid_utf8 both walk the input by the
 * lengths it returns. with_controls_escaped repairs its input first, so that it can then find C1
 * controls by their two-byte form alone.
 */
#include "common/utf8.h"

#include <cstdint>
#include <cstdio>

namespace tovexa {
namespace {

// Length of the valid sequence starting at `i`, or the length of the
// maximal ill-formed prefix there as a negative number.
int sequence_length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    int needed = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF reach the final branch and give -1, since they could
    // only start overlong or out-of-range encodings.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        // A narrowed second-byte range rejects overlongs after 0xE0 and 0xF0, surrogates after
        // 0xED and code points past U+10FFFF after 0xF4: E0 80 returns -1.
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= needed; ++k) {
        // A sequence cut off by the end counts only the bytes present: F0 90 at the end gives -2,
        // one U+FFFD for both.
        if (i + k >= s.size())
            return -k;
        const std::uint8_t b = byte(i + k);
        const std::uint8_t lo = k == 1 ? low : 0x80;
        const std::uint8_t hi = k == 1 ? high : 0xBF;
        // Returning -k consumes only the bytes before the bad one, which is then read again as a
        // possible lead.
        if (b < lo || b > hi)
            return -k;
    }
    return needed + 1;
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int n = sequence_length(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append("\xEF\xBF\xBD");
            // The negative length is at least 1 in size, so the loop always advances.
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequence_length(bytes, i);
        if (n < 0)
            return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string with_controls_escaped(std::string_view bytes) {
    const std::string text = to_valid_utf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        unsigned control = 0x100;  // none
        // In repaired text, 0xC2 followed by 0x80 to 0x9F can only be U+0080 to U+009F, and a lone
        // 0x80 to 0x9F byte never occurs.
        if (byte < 0x20 || byte == 0x7F)
            control = byte;
        else if (byte == 0xC2 && i + 1 < text.size() &&
                 static_cast<std::uint8_t>(text[i + 1]) <= 0x9F)
            control = static_cast<std::uint8_t>(text[++i]);  // U+0080 to U+009F
        if (control == 0x100) {
            out += text[i];
            continue;
        }
        char escaped[12];
        std::snprintf(escaped, sizeof escaped, "\\u{%x}", control);
        out += escaped;
    }
    return out;
}

}  // namespace tovexa
