#pragma once
// Text forms of port data shared by the ports report and discovery.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovexa::app {

// Four upper-case hexadecimal digits, zero-padded, no prefix: 0x3F → "003F".
std::string hex_id(std::uint16_t id);

// "None", or Some("…") with the string quoted and escaped so that it stays on
// one line and shows what cannot be seen. Invalid UTF-8 is decoded lossily.
std::string optional_form(const std::optional<std::string>& text);

}  // namespace tovexa::app
