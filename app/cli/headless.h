#pragma once
// The board operations without the window, for owners who script or program
// many boards: `tovexa info|format|write|flash …`, and `tovexa doctor`.

#include <span>

#include "app/cli/verbs.h"
#include "app/standard_streams.h"
#include "serial/port_device.h"

namespace tovexa::app {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// `arguments` are those after the verb. Gives the exit status; whatever the
// verb, a standard output that lost some of what was printed fails it.
int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector);

// `status`, or, when standard output could not take all that was printed,
// "Erreur : {TEXT_STANDARD_OUTPUT_LOST}" on standard error and EXIT_FAILED.
int with_standard_output_checked(int status);

}  // namespace tovexa::app
