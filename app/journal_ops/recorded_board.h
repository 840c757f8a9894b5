#pragma once
// The board's operations that change or read it, kept in the journal: a
// reading noted (pending records resolved, a change whose aim shows
// finished), a format recorded once confirmed. The journal may be null
// (it could not be opened): the operation goes on, and the failure to
// record is told through `notice`, never as the operation's.

#include <functional>
#include <string>
#include <vector>

#include "board/operations.h"
#include "common/result.h"
#include "journal/journal.h"
#include "serial/port_device.h"

namespace tovexa::app {

using JournalNotice = std::function<void(const std::string& text)>;

// "le formatage n'a pas été inscrit au carnet : {why}"
inline constexpr const char* FORMAT_NOT_RECORDED_TEXT =
    "le formatage n'a pas été inscrit au carnet : ";

// note_reading, its failure told through `notice` (when given); the listing
// held against the journal, every sound not kept when the journal failed
// or is missing.
std::vector<journal::ListedSound> note_reading(journal::Journal* journal,
                                               const board::BoardInfo& info,
                                               const JournalNotice& notice = nullptr);

// board::format_board as app::format_board runs it (its first reading told
// apart when the board awaits its firmware, with `remedy`), that first
// reading noted, the format recorded once the board lists no sound.
Result<board::BoardInfo> format_recorded(const serial::Connector& connector,
                                         const std::string& port, journal::Journal* journal,
                                         const std::string& unavailable,
                                         const JournalNotice& notice, const std::string& remedy,
                                         const board::BoardEnvironment& environment = {});

}  // namespace tovexa::app
