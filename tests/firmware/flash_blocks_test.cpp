/*
 * Tests uuencode_block, which turns one BLOCK_SIZE block into CR-terminated uuencoded lines
 * followed by a decimal byte sum, and the choice of blocks that flash_blocks_of and
 * build_flash_blocks make from a flash image. A parameter table writes 0x42 at chosen positions of
 * an erased image and checks which block offsets come out, in order, and which of them hold data.
 * The last test compares the built-in firmware's blocks with its parsed image after
 * fill_vector_checksum.
 */
#include "firmware/flash_blocks.h"

#include <gtest/gtest.h>

#include <array>

#include "firmware/firmware_image.h"

namespace tovexa::firmware {
namespace {

using Block = std::array<std::uint8_t, BLOCK_SIZE>;

Block filled(std::uint8_t value) {
    Block block;
    block.fill(value);
    return block;
}

TEST(UuencodeBlock, AllZeroBlockUsesGraveAccentsNotSpaces) {
    std::string expected;
    // 512 bytes make 11 lines of 45 bytes, each 'M' (32 + 45) and 60 characters, then 512 − 495 =
    // 17 bytes: length '1' (32 + 17) and six groups, 24 characters.
    for (int i = 0; i < 11; ++i)
        expected += "M" + std::string(60, '`') + "\r";
    expected += "1" + std::string(24, '`') + "\r";
    // The sum line: zero bytes add up to 0.
    expected += "0\r";
    EXPECT_EQ(uuencode_block(filled(0x00)), expected);
}

TEST(UuencodeBlock, BlankBlockIs715CharactersWithItsSum) {
    const std::string text = uuencode_block(filled(0xFF));
    // 715 = 11 × 62 + 26 + 7: full lines of 'M', 60 characters and CR, the last line of 26, then
    // "130560" and CR, since 512 × 255 = 130560.
    EXPECT_EQ(text.size(), 715u);
    EXPECT_EQ(text.substr(text.size() - 7), "130560\r");
    EXPECT_EQ(text.find('\n'), std::string::npos) << "lines end with CR alone";
}

TEST(UuencodeBlock, KnownBytesGiveTheClassicUuText) {
    Block block = filled(0x00);
    block[0] = 'C';
    block[1] = 'a';
    block[2] = 't';
    // The last line holds bytes 495..511: five full groups, then 0xFF 0x01
    // padded to a four-character group.
    block[510] = 0xFF;
    block[511] = 0x01;
    const std::string text = uuencode_block(block);
    // 'M' for a full first line, then the four characters for C, a, t.
    EXPECT_EQ(text.substr(0, 5), "M0V%T");
    // Each full line is 62 characters, so the 17-byte line starts at 682.
    const std::size_t last_line = 11 * 62;
    // Bytes 495..509 are zero: five groups, 20 grave accents after the length '1'.
    EXPECT_EQ(text.substr(last_line, 1 + 20), "1" + std::string(20, '`'));
    // 0xFF 0x01 → 111111 110000 0001xx: '_', 'P', then 4 data bits and filler.
    EXPECT_EQ(text.substr(last_line + 21, 2), "_P");
    // The third character's sextet carries the last four data bits in its top bits; its low two
    // bits are filler, so only bits 5..2 are checked.
    EXPECT_EQ(((text[last_line + 23] - ' ') & 0x3F) >> 2, 0b0001);
    // Offset 25 is the line's CR, then the byte sum: 67 + 97 + 116 + 255 + 1 = 536.
    EXPECT_EQ(text.substr(last_line + 25),
              "\r" + std::to_string('C' + 'a' + 't' + 0xFF + 1) + "\r");
}

// Blocks built from an image with data only where `data_at` says.
std::vector<std::uint32_t> offsets_for(const std::vector<std::size_t>& data_at) {
    // Every other byte stays erased, so only the listed positions can make a block hold data.
    FlashImage image(FLASH_IMAGE_SIZE, ERASED_BYTE);
    for (std::size_t at : data_at)
        image[at] = 0x42;
    std::vector<std::uint32_t> offsets;
    for (const FlashBlock& block : flash_blocks_of(image)) {
        // A block counts as holding data when its text differs from that of an all-0xFF block.
        const bool holds_data = block.encoded != uuencode_block(filled(0xFF));
        // Data is expected when some listed position falls in [offset, offset + BLOCK_SIZE).
        const bool expected_data = std::any_of(data_at.begin(), data_at.end(), [&](std::size_t at) {
            return at >= block.offset && at < block.offset + BLOCK_SIZE;
        });
        EXPECT_EQ(holds_data, expected_data) << "block at " << block.offset;
        offsets.push_back(block.offset);
    }
    return offsets;
}

struct PairingCase {
    const char* why;
    std::vector<std::size_t> data_at;
    std::vector<std::uint32_t> offsets;
    friend void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.why; }
};

class PairingTable : public ::testing::TestWithParam<PairingCase> {};

// The expected offsets show data in either 512-byte half bringing both halves of its 1024-byte
// unit: 1536 gives 1024 and 1536; 127999 is byte 1023 of the unit at 126976, so 126976 and 127488.
TEST_P(PairingTable, EveryTouchedUnitIsSentWhole) {
    EXPECT_EQ(offsets_for(GetParam().data_at), GetParam().offsets) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairingTable,
    ::testing::Values(
        PairingCase{"nothing written gives nothing to send", {}, {}},
        PairingCase{"a second half alone gets a blank first half before it", {1536}, {1024, 1536}},
        PairingCase{"a first half alone gets a blank second half after it", {0}, {0, 512}},
        PairingCase{
            "separate units stay apart, in ascending order", {2048, 0}, {0, 512, 2048, 2560}},
        PairingCase{"the last unit of the image", {127999}, {126976, 127488}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(BuildFlashBlocks, BuiltInFirmwareGivesNineWholeUnitsWithItsChecksum) {
    const auto blocks = build_flash_blocks(firmware_image_text());
    // Eighteen blocks at 0, 512, …, 8704: nine whole 1024-byte units, none of them blank.
    ASSERT_EQ(blocks.size(), 18u);
    FlashImage image = parse_intel_hex(firmware_image_text());
    // The blocks are built after the checksum is filled, so the expected bytes must be too.
    fill_vector_checksum(image);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].offset, 512 * i);
        const Block expected_bytes = [&] {
            Block b;
            std::copy_n(image.begin() + 512 * i, BLOCK_SIZE, b.begin());
            return b;
        }();
        EXPECT_EQ(blocks[i].encoded, uuencode_block(expected_bytes)) << "block " << i;
        EXPECT_NE(blocks[i].encoded, uuencode_block(filled(0xFF))) << "no blank block added";
    }
    std::uint32_t sum = 0;
    // The first eight little-endian words, offsets 0..28, sum to zero modulo 2^32 once the
    // checksum is in.
    for (std::size_t offset = 0; offset < 32; offset += 4) {
        sum += std::uint32_t(image[offset]) | std::uint32_t(image[offset + 1]) << 8 |
               std::uint32_t(image[offset + 2]) << 16 | std::uint32_t(image[offset + 3]) << 24;
    }
    EXPECT_EQ(sum, 0u);
    EXPECT_NE(image[VECTOR_CHECKSUM_OFFSET], ERASED_BYTE);
}

}  // namespace
}  // namespace tovexa::firmware
