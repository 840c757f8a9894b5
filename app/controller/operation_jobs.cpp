#include <QString>

#include "app/board_reading.h"
#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"

namespace tovexa::app {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const char* success_text(JobKind kind) {
    switch (kind) {
        case JobKind::WriteSound:
            return TEXT_WRITE_DONE;
        case JobKind::FormatMemory:
        case JobKind::ChangeSounds:
            return TEXT_FORMAT_DONE;
        default:
            return TEXT_FLASH_DONE;
    }
}

// The record a confirmed change gives, or the failure of the change.
JobOutcome with_record(Result<board::BoardInfo> confirmed) {
    if (!confirmed)
        return std::move(confirmed).take_error();
    return std::optional(std::move(*confirmed));
}

}  // namespace

void AppController::write_sound() {
    if (!window_)
        return;
    // Until the analysis ends there is no part: the whole file would go.
    if (analysing_ || !analysed_file_unchanged())
        return;
    WorkerJob job = new_job(JobKind::WriteSound);
    job.audio_path = audio_file();
    job.conversion = selection_options();
    job.record = record_shown();
    window_->set_busy(true);
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_progress(0.0f);
    window_->set_status_text(text(TEXT_WRITING));

    auto upload = operations_.upload_sound;
    start_or_fail(std::move(job), [this, upload](const WorkerJob& job) {
        auto progress = [ui = job.ui, window = job.window](std::uint8_t percent) {
            post_to_ui(ui, [window, percent] {
                if (window)
                    window->set_progress(static_cast<float>(percent) / 100.0f);
            });
        };
        return with_record(upload(job.port_name, job.audio_path, job.conversion, job.record,
                                  progress, notice_sink(job)));
    });
}

void AppController::format_memory() {
    if (!window_)
        return;
    WorkerJob job = new_job(JobKind::FormatMemory);
    window_->set_busy(true);
    window_->set_formatting(true);
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_status_text(text(TEXT_FORMATTING));

    auto format = operations_.format_board;
    start_or_fail(std::move(job), [this, format](const WorkerJob& job) {
        return with_record(format(job.port_name, notice_sink(job)));
    });
}

void AppController::flash_firmware() {
    if (!window_)
        return;
    WorkerJob job = new_job(JobKind::FlashFirmware);
    job.firmware_path = window_->firmware_path().toStdString();
    // The line shows the chosen file's size and CRC-32: a file replaced or
    // written to since is not flashed in their place. The line then tells
    // of the file as it is, for a second press to flash.
    if (!job.firmware_path.empty() && described_firmware_ &&
        change_since(job.firmware_path, *described_firmware_) == FileChange::Changed) {
        describe_firmware(job.firmware_path);
        window_->set_status_kind(ui::STATUS_ERROR);
        window_->set_status_text(text(TEXT_ERROR_PREFIX) + text(TEXT_FIRMWARE_CHANGED));
        return;
    }
    window_->set_busy(true);
    window_->set_flashing(true);
    window_->set_status_kind(ui::STATUS_WORKING);
    window_->set_flash_progress(0.0f);
    window_->set_status_text(text(TEXT_OPENING_PORT));

    auto flash = operations_.flash_firmware;
    start_or_fail(std::move(job), [this, flash](const WorkerJob& job) {
        // The job's own: the notice comes before any progress, on this thread.
        std::string notice;
        auto on_notice = [this, &notice, ui = job.ui,
                          window = job.window](const std::string& said) {
            notice = said;
            post_to_ui(ui, [this, window, said] {
                if (window)
                    show_flash_status(text(TEXT_OPENING_PORT), said);
            });
        };
        auto progress = [this, &notice, ui = job.ui, window = job.window](unsigned done,
                                                                          unsigned total) {
            post_to_ui(ui, [this, window, done, total, notice] {
                if (window)
                    show_flash_progress(done, total, notice);
            });
        };
        std::optional<std::string> file;
        if (!job.firmware_path.empty())
            file = job.firmware_path;
        Status flashed = flash(job.port_name, file, progress, on_notice);
        if (!flashed)
            return JobOutcome(std::move(flashed).take_error());
        return JobOutcome(std::nullopt);
    });
}

std::function<void(const std::string&)> AppController::notice_sink(const WorkerJob& job) {
    return [this, ui = job.ui, window = job.window](const std::string& said) {
        post_to_ui(ui, [this, window, said] {
            if (window)
                job_notices_.push_back(QString::fromStdString(said));
        });
    };
}

void AppController::start_or_fail(WorkerJob job, std::function<JobOutcome(const WorkerJob&)> run) {
    const JobKind kind = job.kind;
    job_notices_.clear();
    auto view = operations_.view_journal;
    Status started = start_job(std::move(job), [this, run = std::move(run),
                                                view](const WorkerJob& job) {
        JobOutcome result = run(job);
        // The board as the job left it, held against the journal here, off
        // the UI thread, as a reading's is.
        std::optional<JournalView> journal;
        if (result && *result && view)
            journal = view(**result);
        post_to_ui(job.ui, [this, kind = job.kind, window = job.window, result = std::move(result),
                            journal = std::move(journal)] {
            if (window)
                finish_job(kind, result, journal);
        });
    });
    if (!started)
        finish_job(kind, std::move(started).take_error(), std::nullopt);
}

QString AppController::with_notices(const QString& line) const {
    QString said = line;
    for (const QString& notice : job_notices_)
        said += "\n" + notice.left(1).toUpper() + notice.mid(1);
    return said;
}

void AppController::show_flash_progress(unsigned done, unsigned total, const std::string& notice) {
    window_->set_flash_progress(total == 0 ? 0.0f
                                           : static_cast<float>(done) / static_cast<float>(total));
    show_flash_status(text(TEXT_FLASH_STEP) + QString::number(done) + "/" + QString::number(total) +
                          QString::fromUtf8("…"),
                      notice);
}

void AppController::show_flash_status(const QString& line, const std::string& notice) {
    // The notice that the window will close stays up until the end.
    if (close_pending_)
        return;
    window_->set_status_text(notice.empty() ? line : line + "\n" + QString::fromStdString(notice));
}

void AppController::finish_job(JobKind kind, const JobOutcome& result,
                               const std::optional<JournalView>& journal) {
    ui::MainWindow& window = *window_;
    window.set_busy(false);
    if (kind == JobKind::FormatMemory)
        window.set_formatting(false);
    if (kind == JobKind::FlashFirmware)
        window.set_flashing(false);
    if (journal && !journal->notice.empty())
        job_notices_ << QString::fromStdString(journal->notice);
    if (result) {
        // The record that confirmed the change is the board as it now is:
        // shown as a reading shows it, with no second reading.
        if (*result)
            show_board_info(**result, journal);
        // A board shown as awaiting its firmware has it now: read it again,
        // so that the device line no longer asks for it. The reading clears
        // the status line and the bars, which then tell of the flash.
        if (kind == JobKind::FlashFirmware && !close_pending_ &&
            window.device_status() == text(TEXT_AWAITS_FIRMWARE_STATE))
            read_board(window.port_name().toStdString());
        if (kind == JobKind::WriteSound)
            window.set_progress(1.0f);
        if (kind == JobKind::FlashFirmware)
            window.set_flash_progress(1.0f);
        window.set_status_kind(ui::STATUS_SUCCESS);
        window.set_status_text(with_notices(text(success_text(kind))));
    } else if (is_awaiting_firmware(result.error())) {
        // Found by the job's own reading: shown as a reading shows it.
        show_read_failure(result.error());
    } else {
        window.set_status_kind(ui::STATUS_ERROR);
        window.set_status_text(
            with_notices(text(TEXT_ERROR_PREFIX) + QString::fromStdString(result.error())));
        // A change cut short left the board with less than the journal
        // keeps: read it again, so that « Restaurer les sons » is offered
        // under the failure that says to use it.
        if (kind == JobKind::ChangeSounds && !close_pending_)
            read_board(window.port_name().toStdString(), /*keep_outcome=*/true);
    }
    if (close_pending_)
        emit close_ready();
}

}  // namespace tovexa::app
