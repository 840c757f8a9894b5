#pragma once
// The program's entry: the ports report, a headless verb, or the window.

#include <span>

namespace tovexa::app {

inline constexpr const char* LIST_PORTS_ARGUMENT = "--list-ports";

// True when one argument, the program path included, is exactly the bytes of
// "--list-ports", before any "--" and other than as the value of a verb's
// option (`convert … -o --list-ports` names a file); other arguments do not
// matter.
bool wants_ports_report(std::span<const char* const> arguments);

// Gives the process's exit status.
int run_command_line(int argc, char** argv);

}  // namespace tovexa::app
