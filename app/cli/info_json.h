#pragma once

#include <string>

#include <vector>

#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::app {

// The record as an indented JSON object, with the port it was read from.
std::string board_info_json(const std::string& port, const board::BoardInfo& info);

// One board of several: its record, or why it could not be read.
struct BoardRecord {
    std::string port;
    Result<board::BoardInfo> info;
};

// An indented JSON array, in the given order: each record as
// board_info_json writes it, or {"port", "error"} for a board not read.
std::string boards_json(const std::vector<BoardRecord>& records);

}  // namespace tovexa::app
