#pragma once
// The Intel HEX firmware compiled into the program (TOVEXA_FIRMWARE_HEX at
// configure time).

#include <string_view>

namespace tovexa::firmware {

std::string_view firmware_image_text();

// True when the build carries the generated stand-in instead of the maker's
// firmware: flashing it gives a board whose application only idles.
bool firmware_is_standin();

}  // namespace tovexa::firmware
