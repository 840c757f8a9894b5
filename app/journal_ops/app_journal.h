#pragma once
// The journal as the program opens it: on each thread that needs one (a
// Journal is one SQLite connection), with the program's version recorded
// beside every write. A journal that cannot be opened stops no write: the
// caller goes on and says why the sound is not recorded.

#include <optional>
#include <string>

#include "journal/journal.h"

namespace tovexa::app {

struct AppJournal {
    std::optional<journal::Journal> journal;
    // Why there is none: the journal's own text.
    std::string unavailable;
    // Said once: the damaged journal found and set aside.
    std::optional<std::string> notice;

    // Null when it could not be opened: what WriteRecorder takes.
    journal::Journal* get() { return journal ? &*journal : nullptr; }
};

// The user's journal (TOVEXA_JOURNAL, or the data folder), each record
// carrying version_line().
AppJournal open_app_journal();

// The journal at `path`, wherever the environment points: a test's own.
AppJournal open_app_journal_at(const std::string& path);

// The options every journal of the program is opened with.
journal::JournalOptions app_journal_options();

}  // namespace tovexa::app
