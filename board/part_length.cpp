#include "board/part_length.h"

#include <algorithm>

#include "audio/board_format.h"
#include "board/board_display.h"
#include "board/sound_fit.h"

namespace tovexa::board {
namespace {

std::int64_t blocks_tenths(std::uint64_t blocks) {
    return seconds_tenths(blocks_seconds(static_cast<std::uint32_t>(blocks)));
}

// The most pages whose sound takes no more than `blocks` blocks; nothing
// when even the blank page alone takes more.
std::optional<std::uint64_t> most_pages_in(std::uint64_t blocks) {
    const std::uint64_t bytes = blocks * BLOCK_BYTES;
    if (bytes < BLANK_PAGE_BYTES)
        return std::nullopt;
    return (bytes - BLANK_PAGE_BYTES) / audio::PAGE_BYTES;
}

}  // namespace

std::int64_t listed_tenths(std::size_t pages) {
    return blocks_tenths(sound_blocks(pages));
}

std::optional<std::size_t> pages_listed_as(std::int64_t tenths, std::size_t wanted) {
    if (tenths < 1)
        return std::nullopt;
    // The blocks whose figure is `tenths`: consecutive, one or two of them,
    // since a block is less than a tenth. Start a little below the estimate.
    const auto estimate = static_cast<std::uint64_t>(static_cast<double>(tenths) / 10.0 /
                                                     static_cast<double>(SECONDS_PER_BLOCK));
    std::uint64_t first = estimate > 2 ? estimate - 2 : 1;
    while (blocks_tenths(first) < tenths)
        ++first;
    if (blocks_tenths(first) != tenths)
        return std::nullopt;
    std::uint64_t last = first;
    while (blocks_tenths(last + 1) == tenths)
        ++last;
    // The pages whose sound takes `first` to `last` blocks.
    const std::optional<std::uint64_t> most = most_pages_in(last);
    if (!most)
        return std::nullopt;
    const std::optional<std::uint64_t> below = most_pages_in(first - 1);
    const std::uint64_t least = below ? *below + 1 : 0;
    if (least > *most)
        return std::nullopt;
    return static_cast<std::size_t>(
        std::clamp(static_cast<std::uint64_t>(wanted), least, *most));
}

}  // namespace tovexa::board
