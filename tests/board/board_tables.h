#pragma once
// What the board's test tables share: rows that print as their reason, and
// the two failure texts of a reply that does not arrive whole.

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

}  // namespace
}  // namespace tovexa::board
