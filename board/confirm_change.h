#pragma once
// What the board lists after a change, held against what was asked of it.
// The codes of the board's replies are not known to us, so the only proof
// that a change took is the record read afterwards.

#include <cstdint>
#include <string_view>

#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::board {

// Followed by the text of the reading that failed after the change.
inline constexpr const char* SOUND_UNCONFIRMED_TEXT =
    "le son a été envoyé mais n'a pas pu être confirmé : ";
inline constexpr const char* FORMAT_UNCONFIRMED_TEXT =
    "le formatage a été envoyé mais n'a pas pu être confirmé : ";

// `after` lists one sound more than `before`; the last one listed, the new
// one, carries the name as the board keeps it (the first 16 bytes of
// `sent_name`, read back as an entry's name is read) and a size within one
// whole block of `sent_bytes`.
Status confirm_sound(const BoardInfo& before, const BoardInfo& after, std::string_view sent_name,
                     std::uint64_t sent_bytes);

// `after` lists no sound.
Status confirm_format(const BoardInfo& after);

}  // namespace tovexa::board
