#pragma once
// The bash completion's lists, made from the verb table: the verbs, the
// options of each and of the program, and what completes each operand and
// option value. packaging/tovexa.bash.in holds the rest of the script, and
// the line these lists replace.

#include <optional>
#include <string>
#include <string_view>

namespace tovexa::app {

inline constexpr std::string_view COMPLETION_TABLE_LINE = "# @TOVEXA_TABLE@\n";

// The shell functions and variable that the script's other functions read.
std::string completion_table();

// `script` with its COMPLETION_TABLE_LINE replaced by the table; nothing
// when the line is not there exactly once.
std::optional<std::string> completion_script(std::string_view script);

}  // namespace tovexa::app
