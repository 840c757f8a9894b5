#pragma once
// The board operations without the window, for owners who script or program
// many boards: `tovexa info|format|write|flash …`.

#include <optional>
#include <span>
#include <string_view>

#include "serial/port_device.h"

namespace tovexa::app {

enum class Verb { Info, Format, Write, Flash };

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

std::optional<Verb> verb_named(std::string_view word);

// `arguments` are those after the verb. Gives the exit status.
int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector);

}  // namespace tovexa::app
