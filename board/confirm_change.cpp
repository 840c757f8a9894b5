/*
 * Checks what the board lists after a write or a format against what was sent, and returns a
 * French failure text that names the mismatch.
 */
#include "board/confirm_change.h"

#include <string>

#include "board/records.h"

namespace tovexa::board {
namespace {

std::string blocks_text(std::uint64_t blocks) {
    return std::to_string(blocks) + (blocks > 1 ? " blocs" : " bloc");
}

// "0 son", "1 son", "2 sons".
std::string sounds_text(std::size_t count) {
    return std::to_string(count) + (count > 1 ? " sons" : " son");
}

}  // namespace

Status confirm_sound(const BoardInfo& before, const BoardInfo& after, std::string_view sent_name,
                     std::uint64_t sent_bytes) {
    const std::size_t count = before.sound_entries.size();
    const std::size_t listed = after.sound_entries.size();
    // An unchanged count means the write did not take; any count other than one more is reported
    // with both figures.
    if (listed == count) {
        return fail("le bruiteur n'a pas enregistré le son (il liste toujours " +
                    sounds_text(listed) + ")");
    }
    if (listed != count + 1) {
        return fail("le bruiteur liste " + sounds_text(listed) + " après l'écriture au lieu de " +
                    sounds_text(count + 1));
    }
    // The board lists its sounds in the order they were stored.
    const SoundEntry& added = after.sound_entries.back();
    // The sent name cut as the board keeps it, so a name longer than the board stores still
    // matches.
    const std::string expected_name = stored_sound_name(sent_name);
    if (added.name != expected_name) {
        return fail("le bruiteur a enregistré le son sous le nom « " + added.name +
                    " » au lieu de « " + expected_name + " »");
    }
    // Whole blocks, as the window counts them, and one block either way: a
    // board may count the blank page or not.
    const std::uint64_t stored_blocks = added.size / BLOCK_BYTES;
    const std::uint64_t sent_blocks = sent_bytes / BLOCK_BYTES;
    const std::uint64_t apart =
        stored_blocks > sent_blocks ? stored_blocks - sent_blocks : sent_blocks - stored_blocks;
    if (apart > 1) {
        return fail("le bruiteur a enregistré le son sur " + blocks_text(stored_blocks) +
                    " au lieu de " + std::to_string(sent_blocks));
    }
    return {};
}

Status confirm_format(const BoardInfo& after) {
    // An empty list is the only proof that a format took; any sound still listed is refused.
    if (after.sound_entries.empty())
        return {};
    return fail("le formatage n'a pas été appliqué : le bruiteur liste encore " +
                sounds_text(after.sound_entries.size()) + " — garde de formatage refusée ?");
}

}  // namespace tovexa::board
