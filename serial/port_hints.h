#pragma once
// What to tell the user after a port failed for a reason we know: the
// system's description stays first, a short French hint follows after " — ".

#include <string>

namespace tovexa::serial {

inline constexpr const char* HINT_SEPARATOR = " — ";
inline constexpr const char* HINT_GONE = "le TOVEX a été débranché ?";
inline constexpr const char* HINT_JOIN_GROUP = "ajoutez votre compte au groupe ";
inline constexpr const char* HINT_SEE_DOCTOR = " (tovexa doctor)";
inline constexpr const char* HINT_NO_ACCESS =
    "votre compte n'a pas le droit d'ouvrir ce port (tovexa doctor)";
inline constexpr const char* HINT_HELD_BY = "le port est déjà ouvert par ";
inline constexpr const char* HINT_HELD = "un autre programme utilise déjà le port (tovexa doctor)";

// The system's text for `err` on the device node `port`, with the hint that
// fits it, if any.
std::string port_failure_text(int err, const std::string& port);

// `description` of a port held by another program, followed by who holds it.
std::string with_holder_hint(const std::string& description, const std::string& port);

}  // namespace tovexa::serial
