#pragma once
// How a board's record reads to the user, shared by the window and the
// command line. Seconds are single-precision products of whole blocks and
// SECONDS_PER_BLOCK; every figure of seconds shown, in the window, its fields
// and `tovexa info` alike, goes through seconds_tenths, so that one length
// never reads as two figures.

#include <cstdint>
#include <string>

#include "board/board_info.h"

namespace tovexa::board {

// Shown in place of the memory text when the board could not be read.
inline constexpr const char* MEMORY_TEXT_UNREAD = "Mémoire : —";

// Seconds of sound that whole blocks of memory hold.
float blocks_seconds(std::uint32_t blocks);
// The one rounding of a figure of seconds: to the nearest tenth, halves
// away from zero. 119.6 s is 1196.
std::int64_t seconds_tenths(float seconds);
// The figure as a number, for the window's fields: 119.6.
double shown_seconds(float seconds);
// The figure as text, one decimal: "119.6".
std::string seconds_text(float seconds);

// The blocks that `bytes` of a sound take: a block begun counts whole, as
// the board counts its memory used.
std::uint32_t blocks_taken(std::uint64_t bytes);
// A sound's length as the board's list shows it: the whole blocks its
// `size` takes. The same figure as the window's line before the write and
// Fin − Début, so that a sound measured, selected and listed reads alike.
float sound_seconds(std::uint32_t size);
// Names and serial numbers come from the board: their control characters
// are written \u{1b} (with_controls_escaped), so that each stays on its line
// and none reaches a terminal as a command.

// "{name}  ·  {seconds, one decimal} s"
std::string sound_line(const SoundEntry& entry);
// total − used, 0 when more is used than there is.
std::uint32_t free_blocks(const BoardInfo& info);
// used ÷ total, 0 for a total of 0; not limited to 1.
float memory_fraction(const BoardInfo& info);
// "Mémoire : {used} s utilisées · {free} s disponibles ({total} s au total)"
std::string memory_text(const BoardInfo& info);
// "Bruiteur {serial as received} · {n} son(s)"
std::string device_line(const BoardInfo& info);

}  // namespace tovexa::board
