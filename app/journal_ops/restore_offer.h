#pragma once
// What « Restaurer les sons » would bring back to a board just read: its own
// last known set when it holds less of it (after a format, a change cut
// short), or, for a board the journal knows no set of and that holds
// nothing (a new board in place of another), the set of the board last seen
// with one (« Restaurer les sons de KXV-… »).

#include <optional>
#include <string>

#include "board/board_info.h"
#include "common/result.h"
#include "journal/journal.h"

namespace tovexa::app {

struct RestoreOffer {
    std::string from_serial;  // the board's own serial, or the other board's
    journal::BoardSet set;
    std::size_t missing = 0;  // kept sounds of the set the board does not hold

    bool from_other(const board::BoardInfo& board) const { return from_serial != board.serial; }
};

// Nothing when the board holds its set, or the journal has none to offer.
Result<std::optional<RestoreOffer>> restore_offer(journal::Journal& journal,
                                                  const board::BoardInfo& board);

// "Le carnet tient 3 sons de ce bruiteur, il en manque 2 — restaurez-les :
// {remedy}", or for another board's set "Le carnet tient 3 sons de
// KXV-… — copiez-les sur ce bruiteur : {remedy} --from KXV-…".
std::string restore_offer_text(const RestoreOffer& offer, const board::BoardInfo& board,
                               const std::string& remedy);

}  // namespace tovexa::app
