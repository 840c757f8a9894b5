/*
 * Ties the journal-backed board changes (remove, copy, restore) to a BoardReport. open_journal_for
 * passes the journal's notice on as a warning, and change_progress forwards each progress callback
 * to the report. approval shows the plan and refuses any plan that formats the board unless --yes
 * was given, and change_result_lines writes the closing lines. The callbacks hold the report by
 * reference, so the report must outlive them.
 */
#include "app/cli/journal_cli.h"

#include "board/board_display.h"
#include "common/utf8.h"

namespace tovexa::app {

AppJournal open_journal_for(BoardReport& report) {
    AppJournal journal = open_app_journal();
    if (journal.notice)
        report.notice(WARNING_PREFIX + *journal.notice);
    return journal;
}

ChangeProgress change_progress(BoardReport& report) {
    ChangeProgress progress;
    progress.board_read = [&report](const board::BoardInfo& board) {
        report.name_board(board.serial);
    };
    progress.step = [&report](const std::string& text) { report.progress(text); };
    progress.percent = [&report](std::uint8_t percent) { report.percent(percent); };
    progress.notice = [&report](const std::string& text) { report.notice(WARNING_PREFIX + text); };
    return progress;
}

std::string needs_yes_text(const ChangePlan& plan) {
    if (plan.reason == journal::SetReason::Remove)
        return "le retrait formate le bruiteur, puis y réécrit les autres sons : relancez avec "
               "--yes pour confirmer";
    // The count is of the sounds on the board before formatting; for example, 1 gives "qui tient 1
    // son".
    const std::size_t held = plan.board.sound_entries.size();
    return std::string(plan.reason == journal::SetReason::Copy ? "la copie" : "la restauration") +
           " formate d'abord le bruiteur, qui tient " + std::to_string(held) +
           (held > 1 ? " sons" : " son") + " : relancez avec --yes pour confirmer";
}

ChangeApproval approval(bool yes, BoardReport& report, std::atomic<bool>& needs_yes) {
    return [yes, &report, &needs_yes](const ChangePlan& plan) -> Status {
        report.notice(plan_summary(plan));
        // A plan that formats without --yes sets needs_yes before failing, so the caller can tell
        // this refusal apart from other failures. A plan that does not format passes with no
        // confirmation.
        if (plan.formats && !yes) {
            needs_yes = true;
            return fail(needs_yes_text(plan));
        }
        return {};
    };
}

std::vector<std::string> change_result_lines(const ChangeDone& done) {
    const ChangePlan& plan = done.plan;
    // to_write is read only when there is something to do; a plan with nothing to do counts 0
    // sounds written.
    const std::size_t written = plan.nothing_to_do() ? 0 : plan.to_write().size();
    const std::string sounds = std::to_string(written) + (written > 1 ? " sons" : " son");
    std::vector<std::string> lines;
    if (plan.nothing_to_do()) {
        lines.push_back("Le bruiteur tient déjà ces sons : rien à écrire.");
    } else if (plan.reason == journal::SetReason::Remove) {
        // value_or(0) shows place 0 when the plan names no removed place.
        const std::string line = "Son " + std::to_string(plan.removed.value_or(0)) + " « " +
                                 with_controls_escaped(plan.removed_name) + " » retiré";
        // A remove that rewrites no other sound ends with a full stop; otherwise the count
        // follows, so 2 gives ", 2 sons réécrits.".
        lines.push_back(line + (written == 0
                                    ? "."
                                    : ", " + sounds + (written > 1 ? " réécrits." : " réécrit.")));
    } else if (plan.reason == journal::SetReason::Copy) {
        lines.push_back(sounds + " de " + with_controls_escaped(plan.from_serial) +
                        (written > 1 ? " copiés." : " copié."));
    } else {
        lines.push_back(sounds + (written > 1 ? " restaurés." : " restauré."));
    }
    lines.push_back(board::device_line(done.after));
    for (const board::SoundEntry& entry : done.after.sound_entries)
        lines.push_back(board::sound_line(entry));
    return lines;
}

}  // namespace tovexa::app
