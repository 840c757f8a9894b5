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

// `pages`: how many pages the decoded sound packs into, or the text its
// decoding (board::decode_for_board with `record`) failed with.
AnalysisLine analysis_line(const board::BoardInfo& record, const Result<std::size_t>& pages);

}  // namespace tovexa::app
