#pragma once
// What the line under the file row says about the chosen sound, given the
// board's record: its duration against the free memory, or why it cannot
// be written.

#include <cstddef>
#include <string>

#include "board/board_info.h"
#include "common/result.h"
#include "ui/main_window.h"

namespace tovexa::app {

struct AnalysisLine {
    std::string text;
    ui::AnalysisTone tone = ui::ANALYSIS_STANDARD;
    bool fits = true;
};

// Why a file could not be decoded, whatever the board: the file's own
// fault, or its length past the limit of any decoding.
AnalysisLine decoding_failure_line(const std::string& error);

// `pages`: how many pages the decoded sound packs into, or the text its
// decoding (board::decode_for_board with `record`) failed with.
AnalysisLine analysis_line(const board::BoardInfo& record, const Result<std::size_t>& pages);

// A part of a sound, in samples at the board's rate, and the pages it packs
// into once the options have shaped it.
struct PartMeasure {
    std::size_t part_samples = 0;
    std::size_t sound_samples = 0;
    std::size_t pages = 0;
};

// The whole sound as analysis_line says it; a part as
// "Sélection : {part} s sur {sound} s · place libre : {free} s" (the part
// counted in blocks, as the free memory is), or why it cannot be written.
AnalysisLine selection_line(const board::BoardInfo& record, const PartMeasure& part);

}  // namespace tovexa::app
