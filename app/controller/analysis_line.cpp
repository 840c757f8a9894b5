#include "app/controller/analysis_line.h"

#include "app/controller/controller_texts.h"
#include "audio/board_rate_converter.h"
#include "audio/conversion_options.h"
#include "audio/sound_selection.h"
#include "board/board_display.h"
#include "board/sound_fit.h"

namespace tovexa::app {
namespace {

AnalysisLine refused(std::string text) {
    return {std::move(text), ui::ANALYSIS_WARNING, false};
}

std::string seconds(float value) {
    return board::seconds_text(value) + " s";
}

// "Trop long : {needed} pour {free} s libres"
AnalysisLine too_long(const std::string& needed, float free_seconds) {
    return refused(TEXT_TOO_LONG + needed + TEXT_TOO_LONG_FOR + seconds(free_seconds) +
                   TEXT_TOO_LONG_FREE);
}

}  // namespace

AnalysisLine decoding_failure_line(const std::string& error) {
    // Longer than any sound the analysis decodes: too long, as the others,
    // whatever the board.
    if (error == audio::too_long_text(audio::DEFAULT_MAX_SAMPLES))
        return refused(error);
    return {error, ui::ANALYSIS_ERROR, false};
}

AnalysisLine analysis_line(const board::BoardInfo& record, const Result<std::size_t>& pages) {
    if (!pages) {
        // Decoding stops where the sound can no longer fit: its length is
        // unknown, only that it passes the free memory.
        const std::uint32_t free = board::free_blocks(record);
        if (pages.error() != board::beyond_free_text(free))
            return decoding_failure_line(pages.error());
        if (board::sound_fit(record, 0).verdict == board::FitVerdict::TooManySounds)
            return refused(board::SOUND_LIMIT_TEXT);
        return refused(TEXT_TOO_LONG + std::string(TEXT_BEYOND) +
                       seconds(board::blocks_seconds(free)) + TEXT_TOO_LONG_FREE);
    }
    const board::SoundFit fit = board::sound_fit(record, *pages);
    switch (fit.verdict) {
        case board::FitVerdict::Fits:
            return {board::duration_line(fit), ui::ANALYSIS_STANDARD, true};
        case board::FitVerdict::TooManySounds:
            return refused(board::SOUND_LIMIT_TEXT);
        case board::FitVerdict::TooLong:
            break;
    }
    return too_long(seconds(fit.seconds_needed()), fit.seconds_free());
}

AnalysisLine selection_line(const board::BoardInfo& record, const PartMeasure& part) {
    if (part.part_samples >= part.sound_samples)
        return analysis_line(record, part.pages);
    const board::SoundFit fit = board::sound_fit(record, part.pages);
    switch (fit.verdict) {
        case board::FitVerdict::Fits:
            // The part in the board's seconds, as the free memory is counted.
            return {TEXT_SELECTION + board::seconds_text(fit.seconds_needed()) +
                        TEXT_SELECTION_OF + audio::samples_seconds_text(part.sound_samples) +
                        TEXT_SELECTION_FREE + seconds(fit.seconds_free()),
                    ui::ANALYSIS_STANDARD, true};
        case board::FitVerdict::TooManySounds:
            return refused(board::SOUND_LIMIT_TEXT);
        case board::FitVerdict::TooLong:
            break;
    }
    return too_long(seconds(fit.seconds_needed()), fit.seconds_free());
}

}  // namespace tovexa::app
