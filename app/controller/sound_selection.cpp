#include <algorithm>

#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"
#include "audio/sound_selection.h"
#include "board/board_display.h"
#include "board/sound_fit.h"

namespace tovexa::app {
namespace {

// The shortest part a handle leaves: one keyboard step.
constexpr double SHORTEST_PART_SECONDS = 0.1;

}  // namespace

audio::ConversionOptions AppController::selection_options() const {
    audio::ConversionOptions options = conversion_options();
    // Before the analysis ends nothing was chosen: the whole sound.
    if (sound_.empty())
        return options;
    const std::size_t length = sound_.size();
    const std::size_t start = std::min(audio::samples_at(window_->selection_start()), length);
    const std::size_t end =
        std::clamp(audio::samples_at(window_->selection_end()), start, length);
    if (start > 0 || end < length)
        options.range = audio::SampleRange{start, end};
    options.fades = {audio::samples_at(window_->fade_in()),
                     audio::samples_at(window_->fade_out())};
    if (window_->cut_fades() && options.range)
        options.fades = audio::with_cut_fades(sound_, *options.range, options.fades);
    return options;
}

void AppController::preset_selection() {
    const std::size_t length = sound_.size();
    std::size_t end = length;
    if (const auto record = record_shown())
        end = std::min(end, board::samples_fitting(board::free_blocks(*record)));
    presetting_ = true;
    window_->set_selection_start(0.0);
    window_->set_selection_end(audio::seconds_of(end));
    presetting_ = false;
}

void AppController::start_moved() {
    if (!window_ || presetting_)
        return;
    if (!sound_.empty()) {
        const double end = window_->selection_end();
        double start = std::clamp(window_->selection_start(), 0.0, audio::seconds_of(sound_.size()));
        if (start > end - SHORTEST_PART_SECONDS)
            start = std::max(0.0, end - SHORTEST_PART_SECONDS);
        window_->set_selection_start(start);
    }
    stop_listening();
    show_selection();
}

void AppController::end_moved() {
    if (!window_ || presetting_)
        return;
    if (!sound_.empty()) {
        const double length = audio::seconds_of(sound_.size());
        const double start = window_->selection_start();
        double end = std::clamp(window_->selection_end(), 0.0, length);
        if (end < start + SHORTEST_PART_SECONDS)
            end = std::min(length, start + SHORTEST_PART_SECONDS);
        window_->set_selection_end(end);
    }
    stop_listening();
    show_selection();
}

void AppController::show_selection() {
    if (!window_)
        return;
    const std::optional<board::BoardInfo> record = record_shown();
    window_->set_fit_end(-1.0);
    // Without a board read the sound can still be heard; the line, which
    // measures it against the free memory, waits for a record.
    if (missing_file_) {
        show_analysis_line(*missing_file_);
    } else if (!record) {
        show_analysis_line({});
    } else if (analysing_) {
        show_analysis_line({TEXT_ANALYSING, ui::ANALYSIS_STANDARD, true});
    } else if (!analysis_error_.empty()) {
        show_analysis_line(analysis_line(*record, fail(analysis_error_)));
    } else if (!sound_ready_) {
        show_analysis_line({});
    } else {
        const audio::ConversionOptions options = selection_options();
        const audio::SampleRange range = options.range.value_or(audio::SampleRange{});
        const auto part = audio::range_of(sound_, range);
        const auto kept = options.trim_silence ? audio::without_silence(part) : part;
        show_analysis_line(selection_line(
            *record, {part.size(), sound_.size(), kept.size() / audio::PAGE_SAMPLES}));
        const std::size_t fitting = board::samples_fitting(board::free_blocks(*record));
        window_->set_fit_end(audio::seconds_of(range.start + fitting));
    }
    show_listening();
}

}  // namespace tovexa::app
