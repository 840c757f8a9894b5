#pragma once
// The journal behind the window: what it shows of a board just read, and
// the board's operations that it records (writes, formats) or that it makes
// possible (remove, restore, copy). Each call opens its own journal on the
// worker thread it runs on; one that cannot be opened stops no write.

#include <functional>
#include <string>

#include "app/controller/journal_view.h"
#include "app/journal_ops/app_journal.h"
#include "audio/conversion_options.h"
#include "board/board_info.h"
#include "common/result.h"
#include "journal/journal.h"
#include "serial/port_device.h"

namespace tovexa::app {

// How the window's jobs open the journal: open_app_journal, or a test's.
using JournalOpener = std::function<AppJournal()>;

using Notice = std::function<void(const std::string& text)>;

// The reading noted in `journal` (null when it could not be opened:
// `unavailable` says why), then the marks and offers for the board.
JournalView view_journal(journal::Journal* journal, const std::string& unavailable,
                         const board::BoardInfo& info);

// The same with a journal opened for the call.
JournalView view_journal(const JournalOpener& open, const board::BoardInfo& info);

// board::upload_sound recorded in the journal; a record that cannot be
// made is told through `notice`, and the write goes on.
Result<board::BoardInfo> upload_recorded(const serial::Connector& connector,
                                         const JournalOpener& open, const std::string& port,
                                         const std::string& audio_path,
                                         const audio::ConversionOptions& options,
                                         const board::BoardInfo* record,
                                         const std::function<void(std::uint8_t)>& progress,
                                         const Notice& notice);

// format_recorded (recorded_board.h) on a journal opened for the call.
Result<board::BoardInfo> format_in_journal(const serial::Connector& connector,
                                           const JournalOpener& open, const std::string& port,
                                           const Notice& notice);

// A remove, a restore or a copy as the window asks it, its failures naming
// the window's remedy.
Result<board::BoardInfo> change_in_journal(const serial::Connector& connector,
                                           const JournalOpener& open, const std::string& port,
                                           const SoundChange& change, const ChangeSteps& steps);

// What the change refuses when the board no longer lists what the owner
// confirmed on.
inline constexpr const char* BOARD_CHANGED_TEXT =
    "le bruiteur ne porte plus les sons affichés : rien n'a été fait, relisez-le (Détecter)";

}  // namespace tovexa::app
