#pragma once
// Carrying out a plan (change_plan.h) with the board's own operations: the
// change's aim recorded in the journal first, then the format (recorded as
// one of its steps), then each sound written with its pages as they were
// first sent, under the same name, with every rule of a write (three sounds,
// the free memory, the listing that confirms it) and recorded as a rewrite.
// Each step goes out on the link of the reading before it, so the board
// restarts once per reading and no more. The change is finished once the
// listing shows its aim.
//
// A failure once the aim is recorded leaves the journal able to finish the
// job: its text ends with the remedy, « … — relancez : tovexa restore ».

#include <cstdint>
#include <functional>
#include <string>

#include "app/journal_ops/change_plan.h"
#include "board/operations.h"
#include "common/result.h"
#include "journal/journal.h"
#include "serial/port_device.h"

namespace tovexa::app {

inline constexpr const char* RESTORE_REMEDY_COMMAND_LINE = "tovexa restore";

// What a change tells as it goes, on the thread that runs it; any may be
// left empty.
struct ChangeProgress {
    // A step: FORMAT_STEP_TEXT, then « Son 2/3 « klaxon.wav »… » per sound.
    std::function<void(const std::string& text)> step;
    // Whole percentages of the sound being written, each once, 0 to 100.
    std::function<void(std::uint8_t percent)> percent;
    // What the owner must hear that stops nothing: a rewrite the journal
    // could not record, and why.
    std::function<void(const std::string& text)> notice;
};

inline constexpr const char* FORMAT_STEP_TEXT = "Formatage de la mémoire…";

struct ChangeOptions {
    // How the owner finishes the job after a failure: « tovexa restore »
    // (restore_remedy names the port when it must), or the window's words.
    std::string remedy = RESTORE_REMEDY_COMMAND_LINE;
    // Asked as read_board_info asks it, when the change reads the board
    // itself.
    board::SilenceCheck silence_check;
    board::BoardEnvironment environment;
};

// The command that finishes a change on `port`: « tovexa restore », or with
// `name_port` (several TOVEX present) « tovexa restore --port PORT », quoted
// for the shell when it needs to be.
std::string restore_remedy(const std::string& port, bool name_port);

// "{failure} — relancez : {remedy}".
std::string with_restore_remedy(const std::string& failure, const std::string& remedy);

// On `reading`, a reading of the planned board made just now whose link is
// kept (board::read_board_keeping_link): refused, with nothing done, when it
// no longer lists what the plan was made on. Gives the record read after
// the last step.
Result<board::BoardInfo> run_change(board::BoardReading reading, const serial::Connector& connector,
                                    const std::string& port, journal::Journal& journal,
                                    const ChangePlan& plan, const ChangeProgress& progress,
                                    const ChangeOptions& options = {});

// The same after reading the board itself (a plan made on an earlier
// reading, confirmed meanwhile).
Result<board::BoardInfo> run_change(const serial::Connector& connector, const std::string& port,
                                    journal::Journal& journal, const ChangePlan& plan,
                                    const ChangeProgress& progress,
                                    const ChangeOptions& options = {});

}  // namespace tovexa::app
