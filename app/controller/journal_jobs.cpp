// The journal in the window: its answer on the board shown, and the changes
// made from it (remove, restore, copy), each run as one job.

#include <QString>
#include <QStringList>

#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"

namespace tovexa::app {
namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A copy onto other boards: the failure names the board it happened on.
std::string on_port(const std::string& port, const std::string& said) {
    // For example, port COM4 and the text « échec » give « COM4 : échec ».
    return port + " : " + said;
}

}  // namespace

void AppController::show_journal(const std::optional<board::BoardInfo>& info,
                                 const std::optional<JournalView>& journal) {
    ui::MainWindow& window = *window_;
    // A view made for another listing than the one shown says nothing of it.
    const bool answered = info && journal && journal->problem.empty() &&
                          journal->sounds.size() == info->sound_entries.size();
    // Kept so that remove_sound, restore_sounds and copy_sounds act only on an answered view of
    // the board shown.
    journal_shown_ = answered ? journal : std::nullopt;
    QList<bool> kept;
    QStringList remove_reasons;
    QStringList remove_messages;
    if (answered) {
        for (const SoundMark& mark : journal->sounds) {
            kept << mark.kept;
            remove_reasons << text(mark.remove_reason);
            remove_messages << text(mark.remove_message);
        }
    }
    // The lists first, so that the marks never show the last board's.
    window.set_journal_ready(false);
    window.set_sounds_kept(kept);
    window.set_remove_reasons(remove_reasons);
    window.set_remove_messages(remove_messages);
    // A default view has empty texts and no restore offered, so an unanswered board clears every
    // label the last one set.
    const JournalView none;
    const JournalView& view = answered ? *journal : none;
    window.set_restore_label(text(view.restore_label));
    window.set_restore_note(text(view.restore_note));
    window.set_restore_reason(text(view.restore_reason));
    window.set_restore_message(text(view.restore_message));
    window.set_restore_offered(view.restore_offered);
    window.set_copy_reason(text(view.copy_reason));
    window.set_copy_message(text(view.copy_message));
    // The problem is shown whenever a board and a view exist, even when the marks are withheld.
    window.set_journal_problem(info && journal ? text(journal->problem) : QString());
    // Set last, after every list and label has its new value.
    window.set_journal_ready(answered);
}

void AppController::remove_sound(int index) {
    // Nothing starts while another job runs, without a board and an answered view, or for an index
    // outside the marks or a sound not marked kept.
    if (!window_ || window_->busy() || !shown_record_ || !journal_shown_ || index < 0 ||
        static_cast<std::size_t>(index) >= journal_shown_->sounds.size() ||
        !journal_shown_->sounds[static_cast<std::size_t>(index)].kept)
        return;
    // The listing counts from 1, so index 0 becomes place 1; the listing shown is passed as the
    // one confirmed on.
    SoundChange change{.kind = ChangeKind::Remove,
                       .place = static_cast<std::size_t>(index) + 1,
                       .from = std::nullopt,
                       .confirmed_on = shown_record_->sound_entries};
    start_change(std::move(change), QString::fromUtf8(TEXT_REMOVING));
}

void AppController::restore_sounds() {
    if (!window_ || window_->busy() || !shown_record_ || !journal_shown_ ||
        !journal_shown_->restore_offered)
        return;
    // The set to write back is the one the journal named, which may be another board's.
    SoundChange change{.kind = ChangeKind::Restore,
                       .place = 0,
                       .from = journal_shown_->restore_from,
                       .confirmed_on = shown_record_->sound_entries};
    start_change(std::move(change), QString::fromUtf8(TEXT_RESTORING));
}

void AppController::copy_sounds(const QStringList& ports) {
    if (!window_ || window_->busy() || !shown_record_ || !journal_shown_ || ports.isEmpty())
        return;
    // The job is made before the targets are known; when none remain it is never started.
    WorkerJob job = new_job(JobKind::ChangeSounds);
    const std::string from = shown_record_->serial;
    std::vector<std::string> targets;
    // With COM3 shown and COM3 and COM4 chosen, only COM4 is written.
    for (const QString& port : ports) {
        // The board shown is the one copied from.
        if (port != window_->port_name())
            targets.push_back(port.toStdString());
    }
    // Returns before the window is marked busy, so choosing only the shown board leaves the window
    // as it was.
    if (targets.empty())
        return;
    window_->set_busy(true);
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_progress(0.0f);
    window_->set_status_text(QString::fromUtf8(TEXT_COPYING));

    auto change_sounds = operations_.change_sounds;
    // Boards are written one after another; the first failure ends the job, and boards already
    // written are not undone here.
    start_or_fail(std::move(job), [this, change_sounds, from,
                                   targets](const WorkerJob& job) -> JobOutcome {
        if (!change_sounds)
            return fail(TEXT_NO_JOURNAL_CHANGES);
        for (const std::string& port : targets) {
            SoundChange change{
                .kind = ChangeKind::Copy, .place = 0, .from = from, .confirmed_on = std::nullopt};
            auto copied = change_sounds(port, change, change_steps(job, port));
            if (!copied)
                return fail(on_port(port, copied.error()));
        }
        // The board shown is as it was: nothing to show anew.
        return std::optional<board::BoardInfo>();
    });
}

void AppController::start_change(SoundChange change, const QString& first_step) {
    WorkerJob job = new_job(JobKind::ChangeSounds);
    window_->set_busy(true);
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_progress(0.0f);
    window_->set_status_text(first_step);

    auto change_sounds = operations_.change_sounds;
    start_or_fail(std::move(job),
                  [this, change_sounds, change = std::move(change)](const WorkerJob& job) -> JobOutcome {
                      if (!change_sounds)
                          return fail(TEXT_NO_JOURNAL_CHANGES);
                      // An empty port makes each step line appear without a board prefix.
                      auto after = change_sounds(job.port_name, change, change_steps(job, {}));
                      if (!after)
                          return std::move(after).take_error();
                      return std::optional(std::move(*after));
                  });
}

ChangeSteps AppController::change_steps(const WorkerJob& job, const std::string& port) {
    ChangeSteps steps;
    // Each step empties the bar, so the percentages that follow measure that step alone.
    steps.step = [ui = job.ui, window = job.window, port](const std::string& said) {
        const QString line = text(port.empty() ? said : on_port(port, said));
        post_to_ui(ui, [window, line] {
            // The window may be gone by the time this runs on the UI thread.
            if (!window)
                return;
            window->set_progress(0.0f);
            window->set_status_text(line);
        });
    };
    // A report of 50 sets the bar to 0.5.
    steps.percent = [ui = job.ui, window = job.window](std::uint8_t percent) {
        post_to_ui(ui, [window, percent] {
            if (window)
                window->set_progress(static_cast<float>(percent) / 100.0f);
        });
    };
    steps.notice = notice_sink(job);
    return steps;
}

}  // namespace tovexa::app
