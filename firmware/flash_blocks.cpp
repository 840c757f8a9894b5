/*
 * Turns Intel HEX text into the uuencoded blocks a bootloader session sends. The text is parsed
 * into a flash image, its vector checksum is filled in, then the image is cut into units of two
 * blocks. Each unit holding any byte other than ERASED_BYTE yields both of its blocks. Each block
 * is encoded as lines followed by the sum of its bytes.
 */
#include "firmware/flash_blocks.h"

#include <algorithm>
#include <numeric>

namespace tovexa::firmware {
namespace {

constexpr char UU_ZERO = '`';  // six zero bits; a space would be lost as padding
constexpr char UU_OFFSET = ' ';

char uu_char(unsigned six_bits) {
    return six_bits == 0 ? UU_ZERO : static_cast<char>(UU_OFFSET + six_bits);
}

void append_uu_line(std::string& out, std::span<const std::uint8_t> bytes) {
    // Each line starts with its byte count offset by a space: a 3-byte line starts with '#'.
    out.push_back(static_cast<char>(UU_OFFSET + bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end of a last short group are sent as zero bits.
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        // Three bytes make 24 bits, sent high to low as four six-bit characters: 0x01 0x02 0x03
        // gives 0x010203, groups 0, 16, 8, 3, so "`0(#".
        const unsigned group = b0 << 16 | b1 << 8 | b2;
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(uu_char((group >> shift) & 0x3F));
    }
    out.push_back('\r');
}

bool is_erased(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == ERASED_BYTE; });
}

FlashBlock block_at(const FlashImage& image, std::size_t offset) {
    return FlashBlock{uuencode_block(std::span<const std::uint8_t, BLOCK_SIZE>(
                          image.data() + offset, BLOCK_SIZE)),
                      static_cast<std::uint32_t>(offset)};
}

}  // namespace

std::string uuencode_block(std::span<const std::uint8_t, BLOCK_SIZE> block) {
    std::string out;
    out.reserve(720);
    // The last line is shorter whenever BLOCK_SIZE is not a multiple of UU_BYTES_PER_LINE.
    for (std::size_t start = 0; start < BLOCK_SIZE; start += UU_BYTES_PER_LINE) {
        append_uu_line(out, std::span<const std::uint8_t>(block).subspan(
                                start, std::min(UU_BYTES_PER_LINE, BLOCK_SIZE - start)));
    }
    // The checksum is the plain unsigned sum of the block's bytes, sent in decimal after its
    // lines.
    const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
    out += std::to_string(sum);
    out.push_back('\r');
    return out;
}

std::vector<FlashBlock> flash_blocks_of(const FlashImage& image) {
    std::vector<FlashBlock> blocks;
    // Only whole units are considered, so a tail shorter than UNIT_SIZE yields no block.
    for (std::size_t unit = 0; unit + UNIT_SIZE <= image.size(); unit += UNIT_SIZE) {
        const auto first = std::span<const std::uint8_t>(image).subspan(unit, BLOCK_SIZE);
        const auto second =
            std::span<const std::uint8_t>(image).subspan(unit + BLOCK_SIZE, BLOCK_SIZE);
        // A unit is copied to flash whole, so a kept half brings its partner,
        // blank or not.
        if (is_erased(first) && is_erased(second))
            continue;
        blocks.push_back(block_at(image, unit));
        // Each block carries its byte offset in the image, narrowed to 32 bits.
        blocks.push_back(block_at(image, unit + BLOCK_SIZE));
    }
    return blocks;
}

std::vector<FlashBlock> build_flash_blocks(std::string_view hex_text) {
    FlashImage image = parse_intel_hex(hex_text);
    // The vector checksum is written before the image is cut, so the blocks sent carry it.
    fill_vector_checksum(image);
    return flash_blocks_of(image);
}

}  // namespace tovexa::firmware
