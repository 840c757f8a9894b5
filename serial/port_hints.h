#pragma once
// What to tell the user after a port failed for a reason we know: the
// system's description stays first, a short French hint follows after " — ".

#include <string>

namespace tovexa::serial {

// The system's text for `err` on the device node `port`, with the hint that
// fits it, if any.
std::string port_failure_text(int err, const std::string& port);

// `description` of a port held by another program, followed by who holds it.
std::string with_holder_hint(const std::string& description, const std::string& port);

}  // namespace tovexa::serial
