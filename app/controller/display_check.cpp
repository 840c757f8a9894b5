/*
 * Tells from environment variables alone whether a display can be reached, before Qt tries to open
 * one.
 */
#include "app/controller/display_check.h"

namespace tovexa::app {
namespace {

bool named(const EnvironmentLookup& lookup, const char* variable) {
    const char* value = lookup(variable);
    // A variable set to an empty string counts as not set.
    return value != nullptr && *value != '\0';
}

}  // namespace

bool display_missing(const EnvironmentLookup& lookup) {
#ifdef __APPLE__
    (void)lookup;
    return false;
#else
    // A Wayland session reaches its default socket without WAYLAND_DISPLAY.
    const char* session = lookup("XDG_SESSION_TYPE");
    // Only the exact value wayland counts.
    const bool wayland_session = session != nullptr && std::string_view(session) == "wayland";
    return !named(lookup, "QT_QPA_PLATFORM") && !named(lookup, "DISPLAY") &&
           !named(lookup, "WAYLAND_DISPLAY") && !wayland_session;
#endif
}

}  // namespace tovexa::app
