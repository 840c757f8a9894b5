#pragma once
// What `tovexa history` shows of one board: the sounds on it now, kept in
// the journal or not, and those it held before, each with when it was
// written and from what; as text lines and as JSON.

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "journal/journal.h"

namespace tovexa::app {

struct HistoryView {
    std::string serial;
    // Where the board was read; none when the journal alone answers.
    std::optional<std::string> port;
    // What the journal knows of the board; none for a board it does not know.
    std::optional<journal::BoardSummary> summary;
    // In the board's order: its listing when read, else its latest set as
    // far as the journal knows.
    std::vector<journal::ListedSound> now;
    // Every record of the board that is not on it now, oldest first; a sound
    // written back (a remove, a restore) counts once, as the one on it now.
    std::vector<journal::SoundRecord> earlier;
};

// A board just read: its listing, held against the journal.
HistoryView history_of_reading(std::string port, std::string serial,
                               std::vector<journal::ListedSound> listed,
                               const std::optional<journal::BoardHistory>& history);
// The journal alone.
HistoryView history_of_journal(const journal::BoardHistory& history);

std::vector<std::string> history_lines(const HistoryView& view);

// One board as an indented JSON object.
std::string history_json(const HistoryView& view);
// Several, in order: each board's object, or {"port", "error"}.
struct HistoryRecord {
    std::string port;
    Result<HistoryView> view;
};
std::string histories_json(const std::vector<HistoryRecord>& records);

// "2026-12-15 10:00:00 UTC" from the journal's "2026-12-15T10:00:00Z".
std::string history_time(const std::string& utc);

}  // namespace tovexa::app
