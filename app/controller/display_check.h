#pragma once
// Whether the window can have a display at all, known before the toolkit
// tries one: on Linux, Qt aborts when it cannot reach the display.

#include <functional>
#include <string_view>

namespace tovexa::app {

inline constexpr const char* NO_DISPLAY_TEXT =
    "Erreur : aucun affichage disponible — les verbes marchent sans fenêtre : tovexa --help";

// The value of an environment variable, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// True on Linux when neither an X nor a Wayland display is named (nor a
// Wayland session's default one) and no
// platform back-end is chosen by hand (QT_QPA_PLATFORM may pick one that
// needs no display, such as offscreen). macOS always has its own.
bool display_missing(const EnvironmentLookup& lookup);

}  // namespace tovexa::app
