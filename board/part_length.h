#pragma once
// A part of a sound as the board will hold it: whole pages of samples, and
// the length the board's list will give them (the blocks they take with the
// blank page, board_display's one rounding). The window snaps the part it
// writes with these, so that the figure shown before the write is the one
// listed after it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovexa::board {

// The board's figure for a sound of `pages` data pages, in tenths of a
// second: never under 1, the blank page alone taking a block.
std::int64_t listed_tenths(std::size_t pages);

// Among the counts of pages whose figure is `tenths`, the one nearest
// `wanted`; nothing when no count has that figure (under 0.1 s). Figures
// step by one block, 0.0617 s, less than a tenth: every figure from 0.1 s
// up is some count's.
std::optional<std::size_t> pages_listed_as(std::int64_t tenths, std::size_t wanted);

}  // namespace tovexa::board
