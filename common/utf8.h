#pragma once
// Byte strings from devices and file systems turned into UTF-8 text.

#include <string>
#include <string_view>

namespace tovexa {

// Each maximal ill-formed subsequence becomes one U+FFFD, as the Unicode
// standard recommends.
std::string to_valid_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 in which the control characters (C0, DEL and C1) are written
// \u{1b}: a name read from the system, printed, can then neither move the
// cursor nor break a line in two.
std::string with_controls_escaped(std::string_view bytes);

}  // namespace tovexa
