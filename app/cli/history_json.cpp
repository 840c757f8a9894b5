/*
 * Turns history views into JSON for scripts. view_object gives a board's serial, its port or null,
 * whether the journal knows the board, the sounds on it now and its earlier records; the journal's
 * summary fields are added only when there is a summary. Each record goes through record_object,
 * which adds a "source" object only for kept sounds. Empty strings become null rather than "".
 * Durations from sample counts are rounded to a millisecond, and those from sound sizes to a tenth
 * of a second.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "app/cli/history_view.h"
#include "app/cli/json_text.h"
#include "audio/sound_selection.h"
#include "board/board_display.h"

namespace tovexa::app {
namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QJsonValue text_or_null(const std::string& utf8) {
    return utf8.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text(utf8));
}

// Rounds to the nearest multiple of step: 2.3456 with step 0.001 gives round(2345.6) × 0.001 =
// 2.346, up to floating-point error.
double rounded(double value, double step) {
    return std::round(value / step) * step;
}

// Stable words for scripts; the texts are French, the keys are not.
const char* state_code(journal::SoundState state) {
    switch (state) {
        case journal::SoundState::Pending:
            return "pending";
        case journal::SoundState::Stored:
            return "stored";
        case journal::SoundState::NeverStored:
            return "never_stored";
        case journal::SoundState::NotKept:
            break;
    }
    return "not_kept";
}

QJsonValue seconds(std::size_t samples) {
    return rounded(audio::seconds_of(samples), 0.001);
}

QJsonObject origin_object(const journal::Origin& origin) {
    return QJsonObject{
        {"path", text_or_null(origin.source_path)},
        {"sha256", origin.source_sha256 ? QJsonValue(text(journal::hex_text(*origin.source_sha256)))
                                        : QJsonValue(QJsonValue::Null)},
        {"start_seconds",
         origin.range ? seconds(origin.range->start) : QJsonValue(QJsonValue::Null)},
        {"end_seconds", origin.range && origin.range->end ? seconds(*origin.range->end)
                                                          : QJsonValue(QJsonValue::Null)},
        {"fade_in_seconds", seconds(origin.fades.in)},
        {"fade_out_seconds", seconds(origin.fades.out)},
        {"normalize", origin.normalize},
        {"trim_silence", origin.trim_silence},
    };
}

QJsonObject record_object(const journal::SoundRecord& sound) {
    // Ids, places and sizes are cast to qint64 so that each one selects QJsonValue's 64-bit
    // integer constructor.
    QJsonObject object{
        {"id", static_cast<qint64>(sound.id)},
        {"state", state_code(sound.state)},
        {"place", static_cast<qint64>(sound.place)},
        {"name", text(sound.stored_name)},
        {"sent_name", text_or_null(sound.sent_name)},
        {"size", static_cast<qint64>(sound.size)},
        {"seconds", rounded(board::sound_seconds(sound.size), 0.1)},
        {"day", sound.day},
        {"month", sound.month},
        {"year", sound.year},
        {"hour", sound.hour},
        {"written_at", text(sound.written_at)},
        {"confirmed_at", text_or_null(sound.confirmed_at)},
        {"program_version", text_or_null(sound.program_version)},
        {"rewrite_of", sound.origin.rewrite_of
                           ? QJsonValue(static_cast<qint64>(*sound.origin.rewrite_of))
                           : QJsonValue(QJsonValue::Null)},
    };
    // A sound that is not kept has no "source" key at all, rather than a null one.
    if (sound.kept())
        object.insert("source", origin_object(sound.origin));
    return object;
}

QJsonObject view_object(const HistoryView& view) {
    QJsonArray now;
    // Each sound on the board now carries its listing and, when the journal holds one, its full
    // record; otherwise "record" is null.
    for (const journal::ListedSound& sound : view.now) {
        now.append(QJsonObject{
            {"place", static_cast<qint64>(sound.place)},
            {"name", text(sound.entry.name)},
            {"size", static_cast<qint64>(sound.entry.size)},
            {"seconds", rounded(board::sound_seconds(sound.entry.size), 0.1)},
            {"kept", sound.kept()},
            {"record", sound.record ? QJsonValue(record_object(*sound.record))
                                    : QJsonValue(QJsonValue::Null)},
        });
    }
    QJsonArray earlier;
    for (const journal::SoundRecord& sound : view.earlier)
        earlier.append(record_object(sound));
    QJsonObject object{
        {"port", view.port ? QJsonValue(text(*view.port)) : QJsonValue(QJsonValue::Null)},
        {"serial", text(view.serial)},
        {"known", view.summary.has_value()},
        {"sounds", now},
        {"earlier", earlier},
    };
    // first_seen, last_seen and sounds_written appear only when "known" is true.
    if (view.summary) {
        object.insert("first_seen", text(view.summary->first_seen));
        object.insert("last_seen", text(view.summary->last_seen));
        object.insert("sounds_written", static_cast<qint64>(view.summary->sounds_written));
    }
    return object;
}

}  // namespace

std::string history_json(const HistoryView& view) {
    return printable_json(QJsonDocument(view_object(view)));
}

std::string histories_json(const std::vector<HistoryRecord>& records) {
    QJsonArray array;
    for (const HistoryRecord& record : records) {
        // A board whose view failed still takes its place in the array, so the output order
        // matches the order of the records given.
        if (record.view)
            array.append(view_object(*record.view));
        else
            array.append(
                QJsonObject{{"port", text(record.port)}, {"error", text(record.view.error())}});
    }
    return printable_json(QJsonDocument(array));
}

}  // namespace tovexa::app
