/*
 * Builds the history of one board and renders it as French text lines. history_of_reading pairs a
 * fresh listing with the journal's records. history_of_journal rebuilds the listing from the
 * journal's latest set. Both then call earlier_than, which keeps the records that are not on the
 * board now and counts each sound once. history_lines writes a heading, the current sounds and an
 * "Auparavant" section, using record_text and options_text to tell how each kept sound was made.
 */
#include "app/cli/history_view.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "audio/sound_selection.h"
#include "board/board_display.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

using SameSound = std::tuple<std::string, std::uint32_t, std::uint8_t, std::uint8_t, std::uint16_t,
                             std::uint8_t, std::string>;

// Two records of one sound: the same pages under the same name (a sound
// written back), or, for sounds not kept, the same entry.
SameSound identity(const journal::SoundRecord& sound) {
    // A kept sound with a page hash is matched on its name and hash alone, with the entry fields
    // zeroed, so the same pages written back under the same name match even with a new date. Any
    // other sound is matched on name, size and date-hour.
    if (sound.kept() && sound.pages_sha256)
        return {sound.stored_name, 0, 0, 0, 0, 0, journal::hex_text(*sound.pages_sha256)};
    return {sound.stored_name, sound.size, sound.day, sound.month, sound.year, sound.hour, ""};
}

std::vector<journal::SoundRecord> earlier_than(const std::vector<journal::ListedSound>& now,
                                               const std::vector<journal::SoundRecord>& all) {
    // A record is left out of earlier when its id, or its identity, belongs to a sound on the
    // board now.
    std::set<std::int64_t> ids;
    std::set<SameSound> on_board;
    for (const journal::ListedSound& sound : now) {
        if (sound.record) {
            ids.insert(sound.record->id);
            on_board.insert(identity(*sound.record));
        }
    }
    // Newest first, so that a sound written several times keeps its latest.
    std::vector<journal::SoundRecord> earlier;
    std::set<SameSound> seen;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (ids.contains(it->id) || on_board.contains(identity(*it)))
            continue;
        // Only the first record met for each identity is kept, so of three records of one sound
        // only the last one in `all` survives; the reverse below restores the order of `all`.
        if (seen.insert(identity(*it)).second)
            earlier.push_back(*it);
    }
    std::reverse(earlier.begin(), earlier.end());
    return earlier;
}

std::string seconds_of_samples(std::size_t samples) {
    return audio::samples_seconds_text(samples) + " s";
}

// ", de 1.0 s à 3.0 s, fondu d'entrée 0.5 s, normalisé": how the file was
// turned into the sound.
std::string options_text(const journal::Origin& origin) {
    std::string text;
    // When the range has no end, only its start is shown.
    if (origin.range) {
        text += ", de " + seconds_of_samples(origin.range->start);
        if (origin.range->end)
            text += " à " + seconds_of_samples(*origin.range->end);
    }
    // Fades of zero samples are left out, so a file used as it is adds nothing to this text.
    if (origin.fades.in > 0)
        text += ", fondu d'entrée " + seconds_of_samples(origin.fades.in);
    if (origin.fades.out > 0)
        text += ", fondu de sortie " + seconds_of_samples(origin.fades.out);
    if (origin.normalize)
        text += ", normalisé";
    if (origin.trim_silence)
        text += ", silences coupés";
    return text;
}

// "écrit le 2026-12-15 10:00:00 UTC · de « /home/moi/a.wav », normalisé"
std::string record_text(const journal::SoundRecord& sound) {
    // A sound that is not kept gets only the not-kept text and the time it was seen, with no
    // source or options.
    if (!sound.kept())
        return std::string(journal::NOT_KEPT_TEXT) + " · vu le " + history_time(sound.written_at);
    std::string text =
        (sound.origin.rewrite_of ? "réécrit le " : "écrit le ") + history_time(sound.written_at);
    // The state is named only when it is not Stored, for example when a write is still pending.
    if (sound.state != journal::SoundState::Stored)
        text += std::string(" (") + journal::state_name(sound.state) + ")";
    if (!sound.origin.source_path.empty())
        text += " · de « " + with_controls_escaped(sound.origin.source_path) + " »";
    return text + options_text(sound.origin);
}

}  // namespace

std::string history_time(const std::string& utc) {
    std::string text = utc;
    // Only the exact 20-character form, as in "2026-12-15T10:00:00Z", is rewritten; any other text
    // is shown as given, with its control characters escaped.
    if (text.size() == 20 && text[10] == 'T' && text.back() == 'Z') {
        text[10] = ' ';
        text.pop_back();
        text += " UTC";
    }
    return with_controls_escaped(text);
}

HistoryView history_of_reading(std::string port, std::string serial,
                               std::vector<journal::ListedSound> listed,
                               const std::optional<journal::BoardHistory>& history) {
    HistoryView view;
    view.serial = std::move(serial);
    // A reading always has a port, which history_lines uses to say that the listing comes from the
    // board itself.
    view.port = std::move(port);
    view.now = std::move(listed);
    // Without a journal history, summary and earlier both stay empty, so the board is shown as
    // unknown to the journal.
    if (history) {
        view.summary = history->board;
        view.earlier = earlier_than(view.now, history->sounds);
    }
    return view;
}

HistoryView history_of_journal(const journal::BoardHistory& history) {
    HistoryView view;
    view.serial = history.board.serial;
    view.summary = history.board;
    if (history.current) {
        // Places are numbered from 1 in the set's order. Only kept sounds carry their record; the
        // others show as not kept.
        for (const journal::SoundRecord& sound : history.current->sounds) {
            view.now.push_back({view.now.size() + 1, sound.entry(),
                                sound.kept() ? std::optional(sound) : std::nullopt});
        }
    }
    view.earlier = earlier_than(view.now, history.sounds);
    return view;
}

std::vector<std::string> history_lines(const HistoryView& view) {
    std::string head = "Bruiteur " + with_controls_escaped(view.serial);
    if (!view.summary) {
        head += " · inconnu du carnet";
    } else {
        // One sound gives "son écrit", while 0 or 2 and more give "sons écrits".
        const std::size_t written = view.summary->sounds_written;
        head += " · " + std::to_string(written) + (written > 1 ? " sons écrits" : " son écrit") +
                " depuis le " + history_time(view.summary->first_seen);
    }
    std::vector<std::string> lines{head};
    lines.push_back(view.port ? "Sur le bruiteur :" : "Sur le bruiteur, d'après le carnet :");
    if (view.now.empty())
        lines.push_back("  aucun son");
    for (const journal::ListedSound& sound : view.now) {
        lines.push_back("  " + std::to_string(sound.place) + ". " + board::sound_line(sound.entry) +
                        "  ·  " +
                        (sound.record ? record_text(*sound.record) : journal::NOT_KEPT_TEXT));
    }
    // The "Auparavant" heading appears only when there are earlier records.
    if (!view.earlier.empty())
        lines.push_back("Auparavant :");
    for (const journal::SoundRecord& sound : view.earlier)
        lines.push_back("  - " + board::sound_line(sound.entry()) + "  ·  " + record_text(sound));
    return lines;
}

}  // namespace tovexa::app
