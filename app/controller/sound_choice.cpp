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

// A path that names no file, or a folder: there is nothing to decode, and
// the write would fail with the system's own text. The line says why, in
// the window's words, whether or not a board was read; nothing for an empty
// path, which the write's own rule covers.
std::optional<AnalysisLine> no_file_line(const std::string& path) {
    if (path.empty())
        return AnalysisLine{};
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return AnalysisLine{TEXT_NO_SUCH_FILE, ui::ANALYSIS_WARNING, false};
    if (std::filesystem::is_directory(status))
        return AnalysisLine{TEXT_NOT_A_FILE, ui::ANALYSIS_WARNING, false};
    return std::nullopt;
}

}  // namespace

void AppController::take_audio_file(std::string path) {
    // Kept before the window changes: the change starts the analysis.
    chosen_audio_ = {path, QString::fromStdString(path)};
    window_->set_audio_path(chosen_audio_.shown);
}

std::string AppController::audio_file() const {
    const QString shown = window_->audio_path();
    if (!chosen_audio_.path.empty() && shown == chosen_audio_.shown)
        return chosen_audio_.path;
    return shown.toStdString();
}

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
    // record, and the sound, which has not changed, may still be heard. An
    // analysis still measuring it against the record that went is dropped;
    // it starts again once the reading under way has given a record or
    // failed, and at once when no reading follows, or nothing could ever be
    // heard.
    const bool cut_short = analysing_;
    ++*latest_analysis_;
    analysing_ = false;
    show_analysis_line(no_file_line(audio_file()).value_or(AnalysisLine{}));
    show_listening();
    if (cut_short && window_->device_connected())
        analysis_awaits_reading_ = true;
    else if (cut_short)
        analyse_sound();
}

void AppController::reading_failed() {
    if (analysis_awaits_reading_)
        analyse_sound();
}

void AppController::analyse_sound() {
    if (!window_)
        return;
    const std::uint64_t generation = ++*latest_analysis_;
    analysing_ = false;
    analysis_awaits_reading_ = false;
    playback_.clear();
    WorkerJob job = new_job(JobKind::AnalyseSound);
    job.audio_path = audio_file();
    job.conversion = conversion_options();
    job.conversion.abandoned = [latest = latest_analysis_, generation] {
        return latest->load() != generation;
    };
    job.record = record_shown();
    if (const auto line = no_file_line(job.audio_path)) {
        show_analysis_line(*line);
        show_listening();
        return;
    }
    show_analysis_line({});
    // Without a board read the sound can still be heard; the line, which
    // measures it against the free memory, waits for a record.
    if (job.record)
        show_analysis_line({TEXT_ANALYSING, ui::ANALYSIS_STANDARD, true});
    show_listening();

    analysing_ = true;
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
    if (!started) {
        analysing_ = false;
        show_analysis_line({started.error(), ui::ANALYSIS_ERROR, false});
    }
}

void AppController::show_analysis(std::uint64_t generation,
                                  const std::optional<board::BoardInfo>& record,
                                  Result<AnalysedSound> analysis) {
    // A newer path, newer options or a newer record took its place.
    if (generation != latest_analysis_->load())
        return;
    analysing_ = false;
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
