// A planned change carried out with the board's own operations, each step
// on the link of the reading before it.

#include "app/journal_ops/run_change.h"

#include "app/board_reading.h"
#include "app/journal_ops/recorded_board.h"
#include "board/upload_pages.h"
#include "common/utf8.h"
#include "journal/write_recorder.h"

namespace tovexa::app {
namespace {

// The board read now is the one planned on, with the same sounds: a board
// swapped or written meanwhile is never formatted on an old plan.
Status same_board(const board::BoardInfo& planned, const board::BoardInfo& now) {
    if (now.serial != planned.serial)
        return fail("le bruiteur branché n'est plus " + with_controls_escaped(planned.serial) +
                    " mais " + with_controls_escaped(now.serial) + " : rien n'a été effacé");
    if (now.sound_entries != planned.sound_entries)
        return fail("les sons du bruiteur ont changé depuis qu'il a été lu : rien n'a été effacé");
    return {};
}

// The listing shows the aim's names in its order, and nothing else.
Status shows_aim(const board::BoardInfo& after, const ChangePlan& plan) {
    bool shown = after.sound_entries.size() == plan.aim.size();
    for (std::size_t i = 0; shown && i < plan.aim.size(); ++i)
        shown = after.sound_entries[i].name == plan.aim[i].stored_name;
    if (shown)
        return {};
    return fail("le bruiteur liste " + std::to_string(after.sound_entries.size()) +
                " son(s), pas les " + std::to_string(plan.aim.size()) + " attendus");
}

void tell(const std::function<void(const std::string&)>& sink, const std::string& text) {
    if (sink)
        sink(text);
}

}  // namespace

std::string restore_remedy(const std::string& port, bool name_port) {
    return remedy_on_port(RESTORE_REMEDY_COMMAND_LINE, port, name_port);
}

std::string with_restore_remedy(const std::string& failure, const std::string& remedy) {
    return failure + " — relancez : " + remedy;
}

Result<board::BoardInfo> run_change(board::BoardReading reading, const serial::Connector& connector,
                                    const std::string& port, journal::Journal& journal,
                                    const ChangePlan& plan, const ChangeProgress& progress,
                                    const ChangeOptions& options) {
    if (auto same = same_board(plan.board, reading.record); !same)
        return std::move(same).take_error();
    if (plan.nothing_to_do())
        return std::move(reading.record);
    if (plan.pages.size() != plan.to_write().size())
        return fail("les pages des sons à écrire manquent au plan : rien n'a été effacé");

    // The aim first: whatever stops the change from here on, the journal
    // knows what the board was meant to hold.
    std::vector<std::int64_t> aim;
    for (const journal::SoundRecord& sound : plan.aim)
        aim.push_back(sound.id);
    auto change = journal.begin_change(plan.board.serial, plan.reason, aim);
    if (!change)
        return fail("le changement n'a pas pu être inscrit au carnet, rien n'a été effacé : " +
                    change.error());
    const auto failed = [&](const std::string& text) {
        return fail(with_restore_remedy(text, options.remedy));
    };

    board::BoardReading current = std::move(reading);
    if (plan.formats) {
        tell(progress.step, FORMAT_STEP_TEXT);
        auto formatted =
            board::format_on_reading(std::move(current), connector, port, options.environment);
        if (!formatted)
            return failed(formatted.error());
        current = std::move(*formatted);
        if (auto recorded = journal.record_format(plan.board.serial, *change); !recorded)
            tell(progress.notice, FORMAT_NOT_RECORDED_TEXT + recorded.error());
    }

    const auto to_write = plan.to_write();
    for (std::size_t i = 0; i < to_write.size(); ++i) {
        const journal::SoundRecord& sound = to_write[i];
        tell(progress.step, "Son " + std::to_string(i + 1) + "/" + std::to_string(to_write.size()) +
                                " « " + with_controls_escaped(sound.stored_name) + " »…");
        journal::Origin origin = sound.origin;
        origin.rewrite_of = sound.id;
        journal::WriteRecorder recorder(&journal, origin, *change);
        auto written = board::upload_pages_keeping_link(
            std::move(current), connector, port, sound.sent_name, plan.pages[i], progress.percent,
            options.environment, recorder.observer());
        if (const auto& why = recorder.failure())
            tell(progress.notice, *why);
        if (!written)
            return failed(written.error());
        current = std::move(*written);
    }

    if (auto shown = shows_aim(current.record, plan); !shown)
        return failed(shown.error());
    // The reading that shows the aim ends the change; said outright too,
    // for a rewrite the journal could not record and so cannot match.
    note_reading(&journal, current.record, progress.notice);
    if (auto finished = journal.finish_change(*change); !finished)
        tell(progress.notice,
             "la fin du changement n'a pas été inscrite au carnet : " + finished.error());
    return std::move(current.record);
}

Result<board::BoardInfo> run_change(const serial::Connector& connector, const std::string& port,
                                    journal::Journal& journal, const ChangePlan& plan,
                                    const ChangeProgress& progress, const ChangeOptions& options) {
    auto reading = board::read_board_keeping_link(connector, port, board::Listing::Required,
                                                  options.silence_check);
    if (!reading)
        return std::move(reading).take_error();
    note_reading(&journal, reading->record, progress.notice);
    return run_change(std::move(*reading), connector, port, journal, plan, progress, options);
}

}  // namespace tovexa::app
