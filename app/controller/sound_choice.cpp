#include <QString>
#include <filesystem>
#include <system_error>

#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"
#include "audio/sound_pages.h"

namespace tovexa::app {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A path being typed names no file yet, or a folder on its way to one:
// nothing to say about it.
bool names_no_file(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return path.empty() || !std::filesystem::exists(status) ||
           std::filesystem::is_directory(status);
}

}  // namespace

audio::ConversionOptions AppController::conversion_options() const {
    audio::ConversionOptions options;
    options.normalize = window_->normalize();
    options.trim_silence = window_->trim_silence();
    return options;
}

std::optional<board::BoardInfo> AppController::record_shown() const {
    if (!window_->info_ready())
        return std::nullopt;
    return shown_record_;
}

void AppController::sound_choice_changed() {
    if (!window_)
        return;
    stop_listening();
    analyse_sound();
}

void AppController::record_changed() {
    if (!window_)
        return;
    if (window_->info_ready()) {
        analyse_sound();
        return;
    }
    // The board is being read again, or could not be: the line waits for a
    // record, and the sound, which has not changed, may still be heard.
    ++*latest_analysis_;
    show_analysis_line({});
    show_listening();
}

void AppController::analyse_sound() {
    if (!window_)
        return;
    const std::uint64_t generation = ++*latest_analysis_;
    playback_.clear();
    WorkerJob job = new_job(JobKind::AnalyseSound);
    job.audio_path = window_->audio_path().toStdString();
    job.conversion = conversion_options();
    job.conversion.abandoned = [latest = latest_analysis_, generation] {
        return latest->load() != generation;
    };
    job.record = record_shown();
    show_analysis_line({});
    if (names_no_file(job.audio_path)) {
        show_listening();
        return;
    }
    // Without a board read the sound can still be heard; the line, which
    // measures it against the free memory, waits for a record.
    if (job.record)
        show_analysis_line({TEXT_ANALYSING, ui::ANALYSIS_STANDARD, true});
    show_listening();

    const Status started = start_job(std::move(job), [this, analyse = operations_.analyse_sound,
                                                      generation](const WorkerJob& job) {
        auto samples = analyse(job.audio_path, job.conversion, job.record);
        Result<AnalysedSound> analysis = fail(std::string());
        if (samples) {
            const std::size_t pages = samples->size() / audio::PAGE_SAMPLES;
            analysis = AnalysedSound{pages, audio::board_playback(std::move(*samples))};
        } else {
            analysis = std::move(samples).take_error();
        }
        post_to_ui(job.ui, [this, window = job.window, generation, record = job.record,
                            analysis = std::move(analysis)]() mutable {
            if (window)
                show_analysis(generation, record, std::move(analysis));
        });
    });
    if (!started)
        show_analysis_line({started.error(), ui::ANALYSIS_ERROR, false});
}

void AppController::show_analysis(std::uint64_t generation,
                                  const std::optional<board::BoardInfo>& record,
                                  Result<AnalysedSound> analysis) {
    // A newer path, newer options or a newer record took its place.
    if (generation != latest_analysis_->load())
        return;
    if (!analysis) {
        if (record)
            show_analysis_line(analysis_line(*record, fail(analysis.error())));
    } else {
        playback_ = std::move(analysis->playback);
        if (record)
            show_analysis_line(analysis_line(*record, analysis->pages));
    }
    show_listening();
}

void AppController::show_analysis_line(const AnalysisLine& line) {
    window_->set_analysis_text(QString::fromStdString(line.text));
    window_->set_analysis_tone(line.tone);
    window_->set_sound_fits(line.fits);
}

void AppController::listen() {
    if (!window_)
        return;
    if (window_->listening()) {
        stop_listening();
        return;
    }
    if (!output_ || !output_->available() || playback_.empty()) {
        show_listening();
        return;
    }
    const Status started = output_->play(playback_, [this] {
        if (!window_)
            return;
        window_->set_listening(false);
        show_listening();
    });
    if (!started) {
        window_->set_status_kind(ui::STATUS_ERROR);
        window_->set_status_text(text(TEXT_ERROR_PREFIX) + QString::fromStdString(started.error()));
        return;
    }
    window_->set_listening(true);
    show_listening();
}

void AppController::attach_sound_output(std::unique_ptr<SoundOutput> output) {
    if (!window_)
        return;
    stop_listening();
    output_ = std::move(output);
    show_listening();
}

void AppController::stop_listening() {
    if (!window_->listening())
        return;
    output_->stop();
    window_->set_listening(false);
    show_listening();
}

void AppController::show_listening() {
    if (!window_)
        return;
    const bool output = output_ && output_->available();
    window_->set_listen_hint(output ? QString() : text(TEXT_NO_AUDIO_OUTPUT));
    // What plays can always be stopped.
    window_->set_can_listen(window_->listening() || (output && !playback_.empty()));
}

}  // namespace tovexa::app
