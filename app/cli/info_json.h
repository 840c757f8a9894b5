#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::app {

// Every text is printed as JSON escapes it, and DEL and the C1 controls,
// which JSON allows as they are, as \u escapes too: a name from the board
// cannot reach a terminal as a command.

// The record as an indented JSON object, with the port it was read from.
std::string board_info_json(const std::string& port, const board::BoardInfo& info);

// {"port", "error"}: why a board could not be read; the port is null when
// there was none to read.
std::string failure_json(const std::optional<std::string>& port, const std::string& error);

// One board of several: its record, or why it could not be read.
struct BoardRecord {
    std::string port;
    Result<board::BoardInfo> info;
};

// An indented JSON array, in the given order: each record as
// board_info_json writes it, or {"port", "error"} for a board not read.
std::string boards_json(const std::vector<BoardRecord>& records);

}  // namespace tovexa::app
