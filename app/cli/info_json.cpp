#include "app/cli/info_json.h"

#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "board/board_display.h"

namespace tovexa::app {
namespace {
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QJsonObject record_object(const std::string& port, const board::BoardInfo& info) {
    QJsonArray sounds;
    for (const board::SoundEntry& entry : info.sound_entries) {
        sounds.append(QJsonObject{
            {"name", text(entry.name)},
            {"size", static_cast<qint64>(entry.size)},
            {"seconds", board::shown_seconds(board::sound_seconds(entry.size))},
            {"kind", entry.kind},
            {"day", entry.day},
            {"month", entry.month},
            {"year", entry.year},
            {"hour", entry.hour},
        });
    }
    QJsonObject record{
        {"port", text(port)},
        {"product", text(info.product)},
        {"versions", text(info.versions)},
        {"format_date", text(info.format_date)},
        {"memory_chip", text(info.memory_chip)},
        {"serial", text(info.serial)},
        {"used_blocks", static_cast<qint64>(info.used_blocks)},
        {"total_blocks", static_cast<qint64>(info.total_blocks)},
        {"sounds", sounds},
    };
    return record;
}

QJsonObject failure_object(const std::optional<std::string>& port, const std::string& error) {
    return QJsonObject{{"port", port ? QJsonValue(text(*port)) : QJsonValue(QJsonValue::Null)},
                       {"error", text(error)}};
}

// Qt escapes the C0 controls, as JSON requires; DEL and the C1 controls may
// stand as they are in JSON, but a terminal may take U+009B for an escape.
// Outside strings JSON text is ASCII, so every one of them is in a string.
std::string printable(const QJsonDocument& document) {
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

}  // namespace

std::string board_info_json(const std::string& port, const board::BoardInfo& info) {
    return printable(QJsonDocument(record_object(port, info)));
}

std::string failure_json(const std::optional<std::string>& port, const std::string& error) {
    return printable(QJsonDocument(failure_object(port, error)));
}

std::string boards_json(const std::vector<BoardRecord>& records) {
    QJsonArray array;
    for (const BoardRecord& record : records) {
        if (record.info)
            array.append(record_object(record.port, *record.info));
        else
            array.append(failure_object(record.port, record.info.error()));
    }
    return printable(QJsonDocument(array));
}

}  // namespace tovexa::app
