#pragma once
// The board operations without the window, for owners who script or program
// many boards: `tovexa info|format|write|flash …`, and `tovexa doctor`.

#include <span>

#include "app/cli/verbs.h"
#include "serial/port_device.h"

namespace tovexa::app {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// `arguments` are those after the verb. Gives the exit status.
int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector);

}  // namespace tovexa::app
