// Any text through the HEX parser and the block builder: nothing may crash,
// and the output must keep the shape the bootloader session relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firmware/flash_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovexa::firmware;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto blocks = build_flash_blocks(text);
    if (blocks.size() % 2 != 0)
        std::abort();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const FlashBlock& block = blocks[i];
        const bool first_half = i % 2 == 0;
        if (block.offset % BLOCK_SIZE != 0 || block.offset + BLOCK_SIZE > FLASH_IMAGE_SIZE)
            std::abort();
        if ((block.offset % UNIT_SIZE == 0) != first_half)
            std::abort();
        if (!first_half && block.offset != blocks[i - 1].offset + BLOCK_SIZE)
            std::abort();
        if (i >= 2 && first_half && block.offset <= blocks[i - 1].offset)
            std::abort();
        // 11 lines of 62, one of 26, then the sum (at most 130560) and CR.
        if (block.encoded.size() < 11 * 62 + 26 + 2 || block.encoded.size() > 11 * 62 + 26 + 7)
            std::abort();
    }
    return 0;
}
