// The window's jobs that the journal records or that it makes possible,
// each with a journal of its own worker thread.

#include "app/board_reading.h"
#include "app/controller/controller_texts.h"
#include "app/journal_ops/recorded_board.h"
#include "app/journal_ops/run_change.h"
#include "app/journal_ops/sound_changes.h"
#include "app/window_journal.h"
#include "board/upload_sound.h"
#include "journal/write_recorder.h"

namespace tovexa::app {
namespace {

// Nothing is told unless both the opening left a notice and the caller gave a receiver.
void tell_opening(const AppJournal& opened, const Notice& notice) {
    if (opened.notice && notice)
        notice(*opened.notice);
}

}  // namespace

Result<board::BoardInfo> upload_recorded(const serial::Connector& connector,
                                         const JournalOpener& open, const std::string& port,
                                         const std::string& audio_path,
                                         const audio::ConversionOptions& options,
                                         const board::BoardInfo* record,
                                         const std::function<void(std::uint8_t)>& progress,
                                         const Notice& notice) {
    // Each call opens its own journal; opened.get() may be null, and the recorder then gets the
    // reason through opened.unavailable.
    AppJournal opened = open();
    tell_opening(opened, notice);
    journal::WriteRecorder recorder(opened.get(), journal::file_origin(audio_path, options),
                                    std::nullopt, opened.unavailable);
    // recorder.observer() lets the journal follow the write while it happens.
    auto written = board::upload_sound(connector, port, audio_path, progress, {}, options, record,
                                       recorder.observer());
    // Told whether the write succeeded or not: a record made and never
    // confirmed is one the next reading resolves, but one never made is lost.
    if (recorder.failure() && notice)
        notice(*recorder.failure());
    return written;
}

Result<board::BoardInfo> format_in_journal(const serial::Connector& connector,
                                           const JournalOpener& open, const std::string& port,
                                           const Notice& notice) {
    AppJournal opened = open();
    tell_opening(opened, notice);
    // The journal may be null here too; the format is left to format_recorded with the same
    // notice.
    return format_recorded(connector, port, opened.get(), opened.unavailable, notice,
                           REMEDY_COMMAND_LINE);
}

Result<board::BoardInfo> change_in_journal(const serial::Connector& connector,
                                           const JournalOpener& open, const std::string& port,
                                           const SoundChange& change, const ChangeSteps& steps) {
    AppJournal opened = open();
    tell_opening(opened, steps.notice);
    // Unlike upload and format, a change is never made without a journal: the reason for its
    // absence is the failure.
    if (!opened.journal)
        return fail(opened.unavailable);
    ChangeProgress progress{
        .board_read = {}, .step = steps.step, .percent = steps.percent, .notice = steps.notice};
    ChangeOptions options;
    options.remedy = RESTORE_REMEDY_WINDOW;
    // Whether to check for silence is decided from the board behind this connector and port before
    // any change starts.
    options.silence_check = awaits_firmware_check(connector, port);
    // Nothing is erased on a board that lists other sounds than those the
    // owner confirmed on (another board plugged in meanwhile).
    ChangeApproval approve = [&change](const ChangePlan& plan) -> Status {
        // Without confirmed_on no comparison is made and every plan is approved.
        if (change.confirmed_on && plan.board.sound_entries != *change.confirmed_on)
            return fail(BOARD_CHANGED_TEXT);
        return {};
    };
    journal::Journal& journal = *opened.journal;
    // A placeholder that each case of the switch replaces.
    Result<ChangeDone> done = fail("");
    switch (change.kind) {
        case ChangeKind::Remove:
            done = remove_sound(connector, port, journal, change.place, progress, approve, options);
            break;
        case ChangeKind::Restore:
            done =
                restore_sounds(connector, port, journal, change.from, progress, approve, options);
            break;
        case ChangeKind::Copy:
            // Copy needs a source board; restore passes change.from as it is, empty included.
            if (!change.from)
                return fail("aucun bruiteur d'où copier");
            done = copy_sounds(connector, port, journal, *change.from, progress, approve, options);
            break;
    }
    if (!done)
        return std::move(done).take_error();
    // Only the board as read after the change is returned.
    return std::move(done->after);
}

}  // namespace tovexa::app
