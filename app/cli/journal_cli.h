#pragma once
// What the verbs that keep the journal or change a board from it share: the
// journal opened on each board's thread, its notices, a change's progress
// and its confirmation told through the board's report.

#include <atomic>
#include <string>

#include "app/cli/many_boards.h"
#include "app/journal_ops/app_journal.h"
#include "app/journal_ops/sound_changes.h"

namespace tovexa::app {

// Before what happened without stopping anything: the journal's failures.
inline constexpr const char* WARNING_PREFIX = "Attention : ";

// The journal of this thread; the damaged one set aside is told once,
// through `report`.
AppJournal open_journal_for(BoardReport& report);

// Steps, percentages and notices told through `report`; the board named
// once read.
ChangeProgress change_progress(BoardReport& report);

// The plan told through `report`; without --yes, a plan that formats the
// board is refused with `refusal` ("le retrait formate le bruiteur … :
// relancez avec --yes pour confirmer"), and `needs_yes` set so that the
// verb says it as a usage error.
ChangeApproval approval(bool yes, BoardReport& report, std::atomic<bool>& needs_yes);

// "{what} formate d'abord le bruiteur, qui tient {n} son(s) : relancez avec
// --yes pour confirmer"
std::string needs_yes_text(const ChangePlan& plan);

// The lines a change ends with: what was done, then the board's sounds.
std::vector<std::string> change_result_lines(const ChangeDone& done);

}  // namespace tovexa::app
