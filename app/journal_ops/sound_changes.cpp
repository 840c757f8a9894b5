/*
 * Each public change reads the board with read_for_change, which keeps the serial link open and
 * notes the listing in the journal. It then hands a planner lambda to change_on, which plans on
 * that freshly noted record, asks for approval and runs the plan on the same reading. The four
 * entry points differ only in the plan function their lambda calls. Those lambdas capture the
 * journal and their argument by reference and are used only inside the change_on call. A failure
 * at any step is returned as it is, so no later step runs.
 */
#include "app/journal_ops/sound_changes.h"

#include "app/journal_ops/recorded_board.h"

namespace tovexa::app {
namespace {

using Planner = std::function<Result<ChangePlan>(const board::BoardInfo& board)>;

// The order is fixed: read, plan, approve, run. The reading is moved into run_change, so nothing
// may touch it after that call.
Result<ChangeDone> change_on(const serial::Connector& connector, const std::string& port,
                             journal::Journal& journal, const Planner& planner,
                             const ChangeProgress& progress, const ChangeApproval& approve,
                             const ChangeOptions& options) {
    auto reading = read_for_change(connector, port, journal, options.silence_check);
    if (!reading)
        return std::move(reading).take_error();
    // The planner sees the record the journal has just noted, so the plan and the journal describe
    // the same listing.
    auto plan = planner(reading->record);
    if (!plan)
        return std::move(plan).take_error();
    // A plan with nothing to do skips both approval and run_change, and gives back the reading's
    // own record as the result.
    if (plan->nothing_to_do())
        return ChangeDone{std::move(*plan), std::move(reading->record)};
    // An empty approve function means no confirmation is needed, so the plan runs straight away.
    if (approve) {
        if (auto approved = approve(*plan); !approved)
            return std::move(approved).take_error();
    }
    // run_change reuses the kept link of this reading, so the board is not read again before the
    // first step.
    auto after =
        run_change(std::move(*reading), connector, port, journal, *plan, progress, options);
    if (!after)
        return std::move(after).take_error();
    return ChangeDone{std::move(*plan), std::move(*after)};
}

}  // namespace

Result<board::BoardReading> read_for_change(const serial::Connector& connector,
                                            const std::string& port, journal::Journal& journal,
                                            const board::SilenceCheck& silence_check) {
    auto reading =
        board::read_board_keeping_link(connector, port, board::Listing::Required, silence_check);
    // A failed reading returns before the journal is touched, so a listing that failed is never
    // noted.
    if (!reading)
        return reading;
    // The change is planned on what the journal makes of this very listing.
    if (auto noted = journal.note_reading(reading->record); !noted)
        return std::move(noted).take_error();
    return reading;
}

Result<ChangeDone> remove_sound(const serial::Connector& connector, const std::string& port,
                                journal::Journal& journal, std::size_t place,
                                const ChangeProgress& progress, const ChangeApproval& approve,
                                const ChangeOptions& options) {
    return change_on(
        connector, port, journal,
        [&](const board::BoardInfo& board) { return plan_remove(journal, board, place); }, progress,
        approve, options);
}

Result<ChangeDone> restore_sounds(const serial::Connector& connector, const std::string& port,
                                  journal::Journal& journal, const std::optional<std::string>& from,
                                  const ChangeProgress& progress, const ChangeApproval& approve,
                                  const ChangeOptions& options) {
    return change_on(
        connector, port, journal,
        [&](const board::BoardInfo& board) { return plan_restore(journal, board, from); }, progress,
        approve, options);
}

Result<ChangeDone> copy_sounds(const serial::Connector& connector, const std::string& port,
                               journal::Journal& journal, const std::string& from,
                               const ChangeProgress& progress, const ChangeApproval& approve,
                               const ChangeOptions& options) {
    return change_on(
        connector, port, journal,
        [&](const board::BoardInfo& board) { return plan_copy(journal, board, from); }, progress,
        approve, options);
}

Result<ChangeDone> restore_from_file(const serial::Connector& connector, const std::string& port,
                                     journal::Journal& journal, const journal::ExportedSet& set,
                                     const ChangeProgress& progress, const ChangeApproval& approve,
                                     const ChangeOptions& options) {
    return change_on(
        connector, port, journal,
        [&](const board::BoardInfo& board) { return plan_from_file(journal, board, set); },
        progress, approve, options);
}

}  // namespace tovexa::app
