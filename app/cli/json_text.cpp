#include "app/cli/json_text.h"

#include <cstdio>

namespace tovexa::app {

// Qt escapes the C0 controls, as JSON requires; DEL and the C1 controls may
// stand as they are in JSON, but a terminal may take U+009B for an escape.
// Outside strings JSON text is ASCII, so every one of them is in a string.
std::string printable_json(const QJsonDocument& document) {
    const std::string json = document.toJson(QJsonDocument::Indented).toStdString();
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        unsigned control = 0x100;  // none
        if (byte == 0x7F)
            control = byte;
        else if (byte == 0xC2 && i + 1 < json.size() &&
                 static_cast<unsigned char>(json[i + 1]) <= 0x9F)
            control = static_cast<unsigned char>(json[++i]);
        if (control == 0x100) {
            out += json[i];
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", control);
        out += escaped;
    }
    return out;
}

}  // namespace tovexa::app
