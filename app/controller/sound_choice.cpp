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

// The waveform as the window takes it: each run's lowest then highest sample.
QByteArray waveform_bytes(const audio::WaveformPeaks& peaks) {
    std::vector<std::int16_t> pairs;
    pairs.reserve(peaks.low.size() * 2);
    for (std::size_t i = 0; i < peaks.low.size(); ++i) {
        pairs.push_back(peaks.low[i]);
        pairs.push_back(peaks.high[i]);
    }
    return {reinterpret_cast<const char*>(pairs.data()),
            static_cast<qsizetype>(pairs.size() * sizeof(std::int16_t))};
}

}  // namespace

void AppController::take_audio_file(std::string path) {
    // Kept before the window changes: the change starts the analysis.
    chosen_audio_ = {path, QString::fromStdString(path)};
    // The same name again is a new choice all the same: the file is looked
    // at anew, as after it changed.
    if (window_->audio_path() == chosen_audio_.shown)
        sound_choice_changed();
    else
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

void AppController::options_changed() {
    if (!window_)
        return;
    stop_listening();
    show_selection();
}

void AppController::record_changed() {
    if (!window_)
        return;
    // A part the owner has not chosen yet follows the free memory shown.
    if (!sound_.empty() && whole_part())
        preset_selection();
    show_selection();
}

void AppController::analyse_sound() {
    if (!window_)
        return;
    const std::uint64_t generation = ++*latest_analysis_;
    sound_.clear();
    sound_ready_ = false;
    analysis_error_.clear();
    analysing_ = false;
    part_ = {};
    window_->set_sound_seconds(0.0);
    window_->set_waveform({});
    window_->set_selection_notice({});
    WorkerJob job = new_job(JobKind::AnalyseSound);
    job.audio_path = audio_file();
    // The whole sound, to the options' own limit: a part may be taken from
    // past the free memory, and the options apply to the part.
    job.conversion.abandoned = [latest = latest_analysis_, generation] {
        return latest->load() != generation;
    };
    missing_file_ = no_file_line(job.audio_path);
    if (missing_file_) {
        show_selection();
        return;
    }
    // Taken before the decoding reads it: a change while it runs counts too.
    analysed_file_ = identity_of(job.audio_path);
    analysing_ = true;
    show_selection();

    const Status started = start_job(std::move(job), [this, analyse = operations_.analyse_sound,
                                                      generation](const WorkerJob& job) {
        auto samples = analyse(job.audio_path, job.conversion, std::nullopt);
        Result<AnalysedSound> analysis = fail(std::string());
        if (samples) {
            audio::WaveformPeaks peaks = audio::waveform_peaks(*samples);
            analysis = AnalysedSound{std::move(*samples), std::move(peaks)};
        } else {
            analysis = std::move(samples).take_error();
        }
        post_to_ui(job.ui, [this, window = job.window, generation,
                            analysis = std::move(analysis)]() mutable {
            if (window)
                show_analysis(generation, std::move(analysis));
        });
    });
    if (!started) {
        analysing_ = false;
        analysis_error_ = started.error();
        show_selection();
    }
}

void AppController::show_analysis(std::uint64_t generation, Result<AnalysedSound> analysis) {
    // A newer path took its place.
    if (generation != latest_analysis_->load())
        return;
    analysing_ = false;
    if (!analysis) {
        analysis_error_ = analysis.error();
    } else {
        sound_ = std::move(analysis->mono);
        sound_ready_ = true;
        window_->set_waveform(waveform_bytes(analysis->peaks));
        window_->set_sound_seconds(audio::seconds_of(sound_.size()));
        preset_selection();
    }
    show_selection();
}

bool AppController::analysed_file_unchanged() {
    if (!sound_ready_ || !analysed_file_)
        return true;
    switch (change_since(audio_file(), *analysed_file_)) {
        case FileChange::Same:
            return true;
        case FileChange::Gone:
            forget_sound(TEXT_FILE_GONE);
            break;
        case FileChange::Unreadable:
            forget_sound(TEXT_FILE_UNREADABLE);
            break;
        case FileChange::Changed:
            forget_sound(TEXT_FILE_CHANGED);
            break;
    }
    return false;
}

void AppController::forget_sound(const char* why) {
    stop_listening();
    ++*latest_analysis_;
    sound_.clear();
    sound_ready_ = false;
    part_ = {};
    analysed_file_.reset();
    window_->set_sound_seconds(0.0);
    window_->set_waveform({});
    window_->set_selection_notice({});
    // Said whether or not a board is read, as a path that names no file.
    missing_file_ = AnalysisLine{why, ui::ANALYSIS_WARNING, false};
    // Asked by a write that did not happen: the last outcome shown, an
    // earlier write's success, would read as this one's.
    clear_outcome();
    show_selection();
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
    if (!output_ || !output_->available() || sound_.empty()) {
        show_listening();
        return;
    }
    // The part as a write would send it, only the part copied.
    audio::ConversionOptions options = selection_options();
    const auto part = audio::range_of(sound_, options.range.value_or(audio::SampleRange{}));
    std::vector<std::int16_t> samples(part.begin(), part.end());
    audio::apply_options(samples, options);
    const std::vector<std::int16_t> played = audio::board_playback(std::move(samples));
    const Status started = output_->play(played, [this] {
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
    window_->set_can_listen(window_->listening() || (output && !sound_.empty()));
}

}  // namespace tovexa::app
