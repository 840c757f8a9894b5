#include "app/ports/port_text.h"

#include <QChar>
#include <cstdio>

#include "common/utf8.h"

namespace tovexa::app {
namespace {

// Decodes one code point of text already known to be valid UTF-8.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    // The lead byte sets the number of continuation bytes, which are read without any length
    // check, so the text must be valid UTF-8. For example, bytes C3 A9 give lead C3, one
    // continuation, code 0x03, then (0x03<<6)|0x29 = 0xE9.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int continuation = 0;
    char32_t code = lead;
    if (lead >= 0xF0) {
        continuation = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        continuation = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        continuation = 1;
        code = lead & 0x1F;
    }
    ++i;
    for (int k = 0; k < continuation; ++k, ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

bool needs_code_point_escape(char32_t c) {
    return QChar::category(c) == QChar::Other_Control || !QChar::isPrint(c) || QChar::isMark(c);
}

void append_escaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = next_code_point(text, i);
        switch (c) {
            case U'"':
                out += "\\\"";
                continue;
            case U'\\':
                out += "\\\\";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (needs_code_point_escape(c)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(text.substr(start, i - start));
        }
    }
}

}  // namespace

std::string hex_id(std::uint16_t id) {
    char buffer[8];
    // The buffer of 8 holds the four digits plus the terminator, and a 16-bit value never needs
    // more than four digits.
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(id));
    return buffer;
}

std::string optional_form(const std::optional<std::string>& text) {
    if (!text)
        return "None";
    std::string out = "Some(\"";
    // Escaping runs on the repaired text, so next_code_point only ever sees valid UTF-8.
    append_escaped(out, to_valid_utf8(*text));
    out += "\")";
    return out;
}

}  // namespace tovexa::app
