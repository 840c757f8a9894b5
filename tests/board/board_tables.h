#pragma once
// What the board's test tables share: rows that print as their reason, and
// the failure texts of a reply that does not arrive whole or is no entry.

#include <ostream>
#include <string>

namespace tovexa::board {
namespace {

// Table rows print as their reason in test names and failures.
template <typename Case>
requires requires(const Case& c) {
    c.why;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

const std::string NO_MAGIC = "fin de flux avant l'entête (magic C> non trouvé)";
const std::string CUT = "fin de flux: lecture au-delà des données disponibles";
// A sound-entry request answered by the simulated board's one-byte refusal.
const std::string REFUSED_LISTING =
    "le bruiteur a répondu à la liste des sons par autre chose qu'une entrée (1 octet au lieu "
    "de 29)";

}  // namespace
}  // namespace tovexa::board
