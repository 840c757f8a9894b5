#pragma once

#include <string>

#include "board/board_info.h"

namespace tovexa::app {

// The record as an indented JSON object, with the port it was read from.
std::string board_info_json(const std::string& port, const board::BoardInfo& info);

}  // namespace tovexa::app
