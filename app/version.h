#pragma once

#include <string_view>

namespace tovexa::app {

// "tovexa X.Y.Z", followed by the git description in parentheses when the
// program was built from a checkout.
std::string_view version_line();

}  // namespace tovexa::app
