#include <algorithm>
#include <cmath>
#include <utility>

#include "app/controller/app_controller.h"
#include "app/controller/controller_texts.h"
#include "audio/sound_selection.h"
#include "board/board_display.h"
#include "board/part_length.h"
#include "board/sound_fit.h"

namespace tovexa::app {
namespace {

using audio::PAGE_SAMPLES;

// « Début » takes whole tenths of a second, as its field shows it.
constexpr std::size_t TENTH_SAMPLES = audio::BOARD_SAMPLE_RATE / 10;
// The shortest part a handle leaves: the whole pages of one keyboard step.
constexpr std::size_t SHORTEST_PART_PAGES = TENTH_SAMPLES / PAGE_SAMPLES;

std::optional<std::string> time_problem(double seconds) {
    if (!std::isfinite(seconds))
        return TEXT_NOT_A_TIME;
    if (seconds < 0.0)
        return TEXT_NEGATIVE_TIME;
    return std::nullopt;
}

// The whole tenth of a second nearest `seconds`, in samples.
std::size_t tenth_at(double seconds) {
    return audio::samples_at(std::round(std::min(seconds, audio::MOST_SECONDS) * 10.0) / 10.0);
}

}  // namespace

std::size_t AppController::most_pages_from(std::size_t start) const {
    return (sound_.size() - std::min(start, sound_.size())) / PAGE_SAMPLES;
}

bool AppController::whole_part() const {
    return part_.start == 0 && part_.pages >= most_pages_from(0);
}

double AppController::part_seconds() const {
    return static_cast<double>(board::listed_tenths(part_.pages)) / 10.0;
}

audio::ConversionOptions AppController::selection_options() const {
    audio::ConversionOptions options = conversion_options();
    // Before the analysis ends nothing was chosen: the whole sound.
    if (sound_.empty())
        return options;
    // The part ends on a whole page, so that its fade out ends on the last
    // sample sent; the whole sound is the file decoded anew.
    if (!whole_part())
        options.range = audio::SampleRange{part_.start, part_.start + part_.pages * PAGE_SAMPLES};
    options.fades = {audio::samples_at(window_->fade_in()),
                     audio::samples_at(window_->fade_out())};
    if (window_->cut_fades() && options.range)
        options.fades = audio::with_cut_fades(sound_, *options.range, options.fades);
    return options;
}

void AppController::preset_selection() {
    std::size_t pages = most_pages_from(0);
    if (const auto record = record_shown())
        pages = std::min(pages, board::samples_fitting(board::free_blocks(*record)) / PAGE_SAMPLES);
    part_ = {0, pages};
    window_->set_selection_notice({});
    show_part();
}

void AppController::show_part() {
    const double length = part_seconds();
    const bool presetting = std::exchange(presetting_, true);
    window_->set_selection_start(audio::seconds_of(part_.start));
    window_->set_selection_end(audio::seconds_of(part_.start + part_.pages * PAGE_SAMPLES));
    const auto start_tenths = static_cast<std::int64_t>(part_.start / TENTH_SAMPLES);
    window_->set_selection_listed_end(
        static_cast<double>(start_tenths + board::listed_tenths(part_.pages)) / 10.0);
    // A fade lies within its part: a shorter part shortens it.
    fade_in_ = std::min(fade_in_, length);
    fade_out_ = std::min(fade_out_, length);
    window_->set_fade_in(fade_in_);
    window_->set_fade_out(fade_out_);
    presetting_ = presetting;
}

void AppController::refuse(const char* field, const std::string& reason) {
    window_->set_selection_notice(QString::fromUtf8(field) + QString::fromUtf8(TEXT_REFUSED) +
                                  QString::fromStdString(reason) + ".");
    // The field goes back to what is kept.
    const bool presetting = std::exchange(presetting_, true);
    if (!sound_.empty())
        show_part();
    window_->set_fade_in(fade_in_);
    window_->set_fade_out(fade_out_);
    presetting_ = presetting;
}

void AppController::start_moved() {
    if (!window_ || presetting_)
        return;
    if (const auto problem = time_problem(window_->selection_start())) {
        refuse(TEXT_START_FIELD, *problem);
        return;
    }
    if (!sound_.empty()) {
        // The end stays where it is, at the sound's last whole page if it
        // was there; a start past it stops a step before it.
        const std::size_t end = part_.start + part_.pages * PAGE_SAMPLES;
        const bool to_the_last_page = part_.pages == most_pages_from(part_.start);
        std::size_t start = tenth_at(window_->selection_start());
        if (start + SHORTEST_PART_PAGES * PAGE_SAMPLES > end) {
            const std::size_t latest = end - std::min(end, SHORTEST_PART_PAGES * PAGE_SAMPLES);
            start = latest / TENTH_SAMPLES * TENTH_SAMPLES;
        }
        const std::size_t most = most_pages_from(start);
        const std::size_t pages =
            to_the_last_page ? most : (std::max(end, start) - start) / PAGE_SAMPLES;
        part_ = {start, std::clamp(pages, std::min(SHORTEST_PART_PAGES, most), most)};
        window_->set_selection_notice({});
        show_part();
    }
    stop_listening();
    show_selection();
}

void AppController::end_moved() {
    if (!window_ || presetting_)
        return;
    if (const auto problem = time_problem(window_->selection_end())) {
        refuse(TEXT_END_FIELD, *problem);
        return;
    }
    if (!sound_.empty()) {
        // A handle dragged: the whole pages up to where it was let go.
        const std::size_t at = audio::samples_at(window_->selection_end());
        const std::size_t most = most_pages_from(part_.start);
        const std::size_t pages = (std::max(at, part_.start) - part_.start) / PAGE_SAMPLES;
        part_.pages = std::clamp(pages, std::min(SHORTEST_PART_PAGES, most), most);
        window_->set_selection_notice({});
        show_part();
    }
    stop_listening();
    show_selection();
}

void AppController::listed_end_moved() {
    if (!window_ || presetting_)
        return;
    const double fin = window_->selection_listed_end();
    if (const auto problem = time_problem(fin)) {
        refuse(TEXT_END_FIELD, *problem);
        return;
    }
    if (!sound_.empty()) {
        // « Fin » typed, or stepped: Fin − Début is the length the board
        // will list; of the parts that have it, the one that ends nearest
        // the time typed. An end before the start stops a step after it.
        const auto start_tenths = static_cast<std::int64_t>(part_.start / TENTH_SAMPLES);
        const std::int64_t tenths =
            std::max<std::int64_t>(std::llround(std::min(fin, audio::MOST_SECONDS) * 10.0) -
                                       start_tenths,
                                   1);
        const std::size_t wanted =
            audio::samples_at(static_cast<double>(tenths) / 10.0) / PAGE_SAMPLES;
        const std::size_t most = most_pages_from(part_.start);
        const std::size_t pages = board::pages_listed_as(tenths, wanted).value_or(wanted);
        part_.pages = std::clamp(pages, std::min(SHORTEST_PART_PAGES, most), most);
        window_->set_selection_notice({});
        show_part();
    }
    stop_listening();
    show_selection();
}

void AppController::fade_moved(bool fade_in) {
    if (!window_ || presetting_)
        return;
    const double value = fade_in ? window_->fade_in() : window_->fade_out();
    // Before a sound is there, only the sign is known to be wrong; its part
    // bounds the fade once it comes.
    const double bound = sound_.empty() ? HUGE_VAL : part_seconds();
    if (const auto problem = audio::fade_problem(value, bound, TEXT_THE_SELECTION)) {
        refuse(fade_in ? TEXT_FADE_IN_FIELD : TEXT_FADE_OUT_FIELD, *problem);
        return;
    }
    (fade_in ? fade_in_ : fade_out_) = value;
    window_->set_selection_notice({});
    stop_listening();
    show_selection();
}

void AppController::show_selection() {
    if (!window_)
        return;
    const std::optional<board::BoardInfo> record = record_shown();
    window_->set_fit_end(-1.0);
    window_->set_analysing(analysing_);
    // Without a board read the sound can still be heard; the line, which
    // measures it against the free memory, waits for a record. While the
    // file is analysed there is no part to write.
    if (missing_file_) {
        show_analysis_line(*missing_file_);
    } else if (analysing_) {
        show_analysis_line({record ? TEXT_ANALYSING : "", ui::ANALYSIS_STANDARD, false});
    } else if (!analysis_error_.empty()) {
        // A file that cannot be decoded says so with or without a record:
        // nothing of it could be written to any board.
        show_analysis_line(record ? analysis_line(*record, fail(analysis_error_))
                                  : decoding_failure_line(analysis_error_));
    } else if (!record) {
        show_analysis_line({});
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
