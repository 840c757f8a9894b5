/*
 * Decides whether a board just read should be offered a restore, and says so in one line.
 * restore_offer first compares the board's own last known set with its listing, counting the kept
 * sounds not found on the board. Only a board with no own set and an empty listing is offered the
 * set of the most recently seen other board that has kept sounds. restore_offer_text words the
 * offer as a restore or as a copy with --from.
 */
#include "app/journal_ops/restore_offer.h"

#include <algorithm>

#include "common/utf8.h"

namespace tovexa::app {
namespace {

std::size_t kept_count(const journal::BoardSet& set) {
    return static_cast<std::size_t>(std::count_if(set.sounds.begin(), set.sounds.end(),
                                                  [](const auto& s) { return s.kept(); }));
}

// Kept sounds of `set` that no listed sound is (the same pages under the
// same name), each listed sound standing for one of them at most.
std::size_t missing_from(const journal::BoardSet& set,
                         const std::vector<journal::ListedSound>& listed) {
    // `used` lets each listed sound match only one wanted sound. If the set keeps the same pages
    // under the same name twice and the board holds that sound once, one is missing.
    std::vector<bool> used(listed.size(), false);
    std::size_t missing = 0;
    for (const journal::SoundRecord& wanted : set.sounds) {
        if (!wanted.kept())
            continue;
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& sound) {
            return !used[static_cast<std::size_t>(&sound - listed.data())] && sound.record &&
                   sound.record->pages_sha256 == wanted.pages_sha256 &&
                   sound.record->stored_name == wanted.stored_name;
        });
        if (found == listed.end())
            ++missing;
        else
            used[static_cast<std::size_t>(found - listed.begin())] = true;
    }
    return missing;
}

}  // namespace

Result<std::optional<RestoreOffer>> restore_offer(journal::Journal& journal,
                                                  const board::BoardInfo& board) {
    if (board.serial.empty())
        return std::optional<RestoreOffer>();
    auto own = journal.last_known_set(board.serial);
    if (!own)
        return std::move(own).take_error();
    if (*own && kept_count(**own) > 0) {
        auto listed = journal.match_listing(board);
        if (!listed)
            return std::move(listed).take_error();
        const std::size_t missing = missing_from(**own, *listed);
        // The board already holds every kept sound of its set, so there is nothing to offer.
        if (missing == 0)
            return std::optional<RestoreOffer>();
        return std::optional(RestoreOffer{board.serial, std::move(**own), missing});
    }
    // A board of its own, or one that holds sounds, is not offered another's.
    if (*own || !board.sound_entries.empty())
        return std::optional<RestoreOffer>();
    auto boards = journal.boards();
    if (!boards)
        return std::move(boards).take_error();
    // Sorted by last_seen, newest first, so the first other board found with a kept set is the one
    // offered.
    std::sort(boards->begin(), boards->end(),
              [](const auto& a, const auto& b) { return a.last_seen > b.last_seen; });
    for (const journal::BoardSummary& other : *boards) {
        if (other.serial == board.serial)
            continue;
        auto set = journal.last_known_set(other.serial);
        if (!set)
            return std::move(set).take_error();
        if (*set && kept_count(**set) > 0) {
            const std::size_t count = kept_count(**set);
            // For another board's set, every kept sound counts as missing.
            return std::optional(RestoreOffer{other.serial, std::move(**set), count});
        }
    }
    return std::optional<RestoreOffer>();
}

std::string restore_offer_text(const RestoreOffer& offer, const board::BoardInfo& board,
                               const std::string& remedy) {
    // The text gives the set's kept count; for an own set, the missing count comes from the offer.
    const std::size_t kept = kept_count(offer.set);
    const std::string sounds = std::to_string(kept) + (kept > 1 ? " sons" : " son");
    if (offer.from_other(board)) {
        const std::string from = with_controls_escaped(offer.from_serial);
        return "Le carnet tient " + sounds + " de " + from +
               " — copiez-les sur ce bruiteur : " + remedy + " --from " + from;
    }
    return "Le carnet tient " + sounds + " de ce bruiteur, il en manque " +
           std::to_string(offer.missing) + " — restaurez-les : " + remedy;
}

}  // namespace tovexa::app
