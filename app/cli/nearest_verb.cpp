/*
 * Suggests a verb for a mistyped one by measuring the edit distance from the word to each verb in
 * the table. It keeps the closest verb, and only when it lies within a limit that grows with the
 * length of the word.
 */
#include "app/cli/nearest_verb.h"

#include <algorithm>
#include <vector>

#include "app/cli/verbs.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

// Edits from one word to the other, a swap of two neighbours counting as one
// (the optimal string alignment distance).
std::size_t typing_distance(std::string_view a, std::string_view b) {
    // `d[i][j]` holds the distance between the first `i` bytes of `a` and the first `j` of `b`; a
    // multi-byte character therefore counts as several bytes.
    const std::size_t rows = a.size() + 1;
    const std::size_t cols = b.size() + 1;
    std::vector<std::size_t> d(rows * cols);
    const auto at = [cols, &d](std::size_t i, std::size_t j) -> std::size_t& {
        return d[i * cols + j];
    };
    for (std::size_t i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (std::size_t j = 0; j < cols; ++j)
        at(0, j) = j;
    for (std::size_t i = 1; i < rows; ++i) {
        for (std::size_t j = 1; j < cols; ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // Two swapped neighbours cost one edit: "inof" against "info" gives 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, cols - 1);
}

constexpr std::size_t MOST_SLIPS = 2;

}  // namespace

std::optional<std::string> nearest_verb(std::string_view word) {
    // Verbs are typed in lower case; "INFO" is the same slip as "info".
    std::string lowered(word);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    // One slip for words of up to 5 bytes and two from 6 on: "inof" (4) allows 1, "ecrire" (6)
    // allows 2.
    const std::size_t allowed = std::min(MOST_SLIPS, std::max<std::size_t>(1, lowered.size() / 3));
    std::optional<std::string> best;
    // Starting past `allowed` rejects anything farther away. The strict `<` keeps the verb listed
    // first in the table when two are equally close.
    std::size_t best_distance = allowed + 1;
    for (const VerbEntry& entry : verb_table()) {
        const std::size_t distance = typing_distance(lowered, entry.name);
        if (distance < best_distance) {
            best_distance = distance;
            best = entry.name;
        }
    }
    return best;
}

std::string unknown_verb_text(std::string_view word) {
    // The word comes from the command line, so control characters are escaped before it is
    // printed.
    std::string text = "Erreur : verbe inconnu « " + with_controls_escaped(word) + " » — tovexa --help";
    if (const auto meant = nearest_verb(word))
        text += "\nVouliez-vous dire « tovexa " + *meant + " » ?";
    return text;
}

}  // namespace tovexa::app
