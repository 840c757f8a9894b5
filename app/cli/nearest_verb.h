#pragma once
// A mistyped verb, and the verb the user most likely meant.

#include <optional>
#include <string>
#include <string_view>

namespace tovexa::app {

// The verb closest to `word` when one is close enough to be a typing slip
// (a letter missing, added, changed, or two letters swapped, at most twice
// and never more than a third of the word); none otherwise.
std::optional<std::string> nearest_verb(std::string_view word);

// "Erreur : verbe inconnu « inof » — tovexa --help", and on a second line
// the verb meant, when one is close.
std::string unknown_verb_text(std::string_view word);

}  // namespace tovexa::app
