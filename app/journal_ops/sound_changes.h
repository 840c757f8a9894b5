#pragma once
// Removing a sound, restoring a set, copying it to another board, each in
// one call: the board read (its link kept), the reading noted in the
// journal, the change planned and shown to `approve`, then run on that same
// link. For a caller whose owner confirms on the plan as it comes (the
// command line with --yes); the window plans and runs in two jobs instead
// (change_plan.h, run_change.h).
//
//   auto done = remove_sound(connector, port, journal, 2, progress, approve, options);
//
// `approve` sees the plan before anything is erased: its failure ends the
// call with its text and the board untouched. It is not asked when there is
// nothing to do (the board already holds the set): the call then gives the
// plan with the reading.

#include <functional>
#include <optional>
#include <string>

#include "app/journal_ops/change_plan.h"
#include "app/journal_ops/run_change.h"

namespace tovexa::app {

using ChangeApproval = std::function<Status(const ChangePlan& plan)>;

struct ChangeDone {
    ChangePlan plan;
    board::BoardInfo after;  // the record read after the last step
};

Result<ChangeDone> remove_sound(const serial::Connector& connector, const std::string& port,
                                journal::Journal& journal, std::size_t place,
                                const ChangeProgress& progress, const ChangeApproval& approve,
                                const ChangeOptions& options = {});

// The board's last known set, or board `from`'s.
Result<ChangeDone> restore_sounds(const serial::Connector& connector, const std::string& port,
                                  journal::Journal& journal, const std::optional<std::string>& from,
                                  const ChangeProgress& progress, const ChangeApproval& approve,
                                  const ChangeOptions& options = {});

// Board `from`'s last known set onto the board on `port`.
Result<ChangeDone> copy_sounds(const serial::Connector& connector, const std::string& port,
                               journal::Journal& journal, const std::string& from,
                               const ChangeProgress& progress, const ChangeApproval& approve,
                               const ChangeOptions& options = {});

// A set read from an exported file.
Result<ChangeDone> restore_from_file(const serial::Connector& connector, const std::string& port,
                                     journal::Journal& journal, const journal::ExportedSet& set,
                                     const ChangeProgress& progress, const ChangeApproval& approve,
                                     const ChangeOptions& options = {});

// The reading every change starts with, noted in the journal: its link kept
// for the change, its listing required (a listing that fails is never taken
// for an empty board).
Result<board::BoardReading> read_for_change(const serial::Connector& connector,
                                            const std::string& port, journal::Journal& journal,
                                            const board::SilenceCheck& silence_check = nullptr);

}  // namespace tovexa::app
