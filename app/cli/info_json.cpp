/*
 * Writes board readings as JSON through printable_json. record_object gives a board's port, its
 * descriptive fields, its block counts and an array of its sounds, each with size, shown seconds,
 * kind and date. failure_object gives {"port", "error"}, with a null port when there was no port.
 * boards_json writes one of these per record, in the order given.
 */
#include "app/cli/info_json.h"

#include <cmath>
#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/cli/json_text.h"
#include "board/board_display.h"

namespace tovexa::app {
namespace {
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QJsonObject record_object(const std::string& port, const board::BoardInfo& info) {
    QJsonArray sounds;
    // Each sound's seconds come from its size through board::sound_seconds, then pass through
    // board::shown_seconds.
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
    // Block counts and sizes are cast to qint64 so that each one selects QJsonValue's 64-bit
    // integer constructor.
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

}  // namespace

std::string board_info_json(const std::string& port, const board::BoardInfo& info) {
    return printable_json(QJsonDocument(record_object(port, info)));
}

std::string failure_json(const std::optional<std::string>& port, const std::string& error) {
    return printable_json(QJsonDocument(failure_object(port, error)));
}

std::string boards_json(const std::vector<BoardRecord>& records) {
    QJsonArray array;
    for (const BoardRecord& record : records) {
        // A board that could not be read keeps its place in the array, so the array lines up with
        // the records in order.
        if (record.info)
            array.append(record_object(record.port, *record.info));
        else
            array.append(failure_object(record.port, record.info.error()));
    }
    return printable_json(QJsonDocument(array));
}

}  // namespace tovexa::app
