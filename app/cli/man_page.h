#pragma once
// The manual page, tovexa(1), written in roff from the verb table: the
// synopsis of the window and of every verb, each verb with its options, the
// program's options, exit statuses, environment and files.

#include <string>
#include <string_view>

namespace tovexa::app {

// `version` is the project's ("0.1.0"), shown at the foot of the page.
std::string man_page(std::string_view version);

// `text` as roff prints it in a paragraph: backslashes kept, no line taken
// for a request, every dash the one typed (never a hyphen), a non-breaking
// space, and the space French keeps inside « » and before : ; ? !,
// unbreakable.
std::string roff_text(std::string_view text);

}  // namespace tovexa::app
