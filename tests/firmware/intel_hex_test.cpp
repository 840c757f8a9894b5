/*
 * Tests the Intel HEX readers with hand-built records. parse_intel_hex lays data into an erased
 * FLASH_IMAGE_SIZE image and skips lines it cannot read; parse_intel_hex_strictly reads the same
 * text but also honours type 04 and returns an error for an unknown record type. Each table case
 * is checked through written(), the map of non-erased bytes. Further tests check
 * fill_vector_checksum and the shape and vector table of the text firmware_image_text returns.
 */
#include "firmware/intel_hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "firmware/firmware_image.h"
#include "hex_records.h"

namespace tovexa::firmware {
namespace {

using testing::data_record;
using testing::EOF_RECORD;
using testing::hex_record;
using testing::segment_record;

// Little-endian 32-bit word at offset; offset + 3 must lie inside the image.
std::uint32_t word_at(const FlashImage& image, std::size_t offset) {
    return std::uint32_t(image[offset]) | std::uint32_t(image[offset + 1]) << 8 |
           std::uint32_t(image[offset + 2]) << 16 | std::uint32_t(image[offset + 3]) << 24;
}

// Where the image differs from an erased one, as position → byte, so that a
// failure shows only what matters.
std::map<std::size_t, std::uint8_t> written(const FlashImage& image) {
    // A byte written as 0xFF equals ERASED_BYTE and so never shows here.
    std::map<std::size_t, std::uint8_t> out;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (image[i] != ERASED_BYTE)
            out[i] = image[i];
    }
    return out;
}

struct ParseCase {
    const char* why;
    std::string text;
    std::map<std::size_t, std::uint8_t> expected;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.why; }
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// Whatever lines are skipped, the image keeps its full size.
TEST_P(ParseTable, LaysInOnlyTrustedData) {
    const FlashImage image = parse_intel_hex(GetParam().text);
    ASSERT_EQ(image.size(), FLASH_IMAGE_SIZE);
    EXPECT_EQ(written(image), GetParam().expected) << GetParam().why;
}

// Two bytes at 0x10 and 0x11; most cases end with it, so its bytes showing up prove parsing went
// on past the line under test.
const std::string kGood = data_record(0x0010, {0x11, 0x22});
const std::map<std::size_t, std::uint8_t> kGoodBytes = {{0x10, 0x11}, {0x11, 0x22}};

std::string with_bad_checksum(std::string record) {
    // The last two hex digits are the checksum byte; flipping its low digit between '0' and '1'
    // always changes it, so the record fails its check.
    record.back() = record.back() == '0' ? '1' : '0';
    return record;
}

// Worked cases: ":02001000aabb89" sums 02 + 10 + AA + BB = 0x177, and 0x100 − 0x77 = 0x89; base
// 0x1000 puts offset 4 at 0x1000 × 16 + 4 = 0x10004; base 0x1F3F gives 7999 × 16 + 14 = 127998, so
// two of four bytes fit; ":0000FF01" sums to 0x100, right, but has 9 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTable,
    ::testing::Values(
        ParseCase{"a plain data record", kGood + "\n", kGoodBytes},
        ParseCase{"lower-case hexadecimal is read too",
                  ":02001000aabb89\n",
                  {{0x10, 0xAA}, {0x11, 0xBB}}},
        ParseCase{"a wrong checksum skips its record, parsing goes on",
                  with_bad_checksum(data_record(0x0000, {1, 2})) + "\n" + kGood + "\n", kGoodBytes},
        ParseCase{"the end record does not stop parsing", EOF_RECORD + "\n" + kGood + "\n",
                  kGoodBytes},
        ParseCase{"the byte count field is not consulted",
                  hex_record(0x00, 0x0010, {0x11, 0x22}, 1) + "\n", kGoodBytes},
        ParseCase{"type 02 moves the following data by the base times 16",
                  segment_record(0x1000) + "\n" + data_record(0x0004, {0x5A}) + "\n",
                  {{0x10004, 0x5A}}},
        ParseCase{"type 02 with an empty data field sets the base back to 0",
                  segment_record(0x1000) + "\n" + hex_record(0x02, 0, {}) + "\n" +
                      data_record(0x0004, {0x5A}) + "\n",
                  {{0x0004, 0x5A}}},
        ParseCase{"a base too large for any address drops data instead of wrapping to 0",
                  hex_record(0x02, 0, {0x01, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n" +
                      data_record(0x0004, {0x5A}) + "\n" + hex_record(0x02, 0, {}) + "\n" + kGood +
                      "\n",
                  kGoodBytes},
        ParseCase{"type 04 has no effect on addresses",
                  hex_record(0x04, 0, {0x00, 0x01}) + "\n" + kGood + "\n", kGoodBytes},
        ParseCase{"data running past the image end keeps only what fits",
                  segment_record(0x1F3F) + "\n" + data_record(0x000E, {1, 2, 3, 4}) + "\n",
                  {{127998, 1}, {127999, 2}}},
        ParseCase{"a line shorter than 11 characters is skipped, though its sum is right",
                  ":0000FF01\n" + kGood, kGoodBytes},
        ParseCase{"a line without ':' is skipped", kGood.substr(1) + "\n" + kGood, kGoodBytes},
        ParseCase{"a line with a non-hex pair is skipped",
                  // G read as 0 would give a valid record writing 0x01 at 0
                  ":01000000G1FE\n" + kGood, kGoodBytes},
        ParseCase{"a lone CR and empty lines are only noise", "\n\r\n" + kGood + "\r\n\n",
                  kGoodBytes},
        ParseCase{"the last line needs no line end", kGood, kGoodBytes}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A file a user chose: read strictly, with what the lenient mode ignores
// honoured, and everything it would skip refused (the refusals themselves
// are in firmware_files.h, shared with the checks before any port opens).
class StrictParseTable : public ::testing::TestWithParam<ParseCase> {};

// Each case here carries EOF_RECORD, and a refused text fails with its error message shown.
TEST_P(StrictParseTable, LaysInTheDataWhereTheAddressesSay) {
    const auto image = parse_intel_hex_strictly(GetParam().text);
    ASSERT_TRUE(image) << GetParam().why << ": " << image.error();
    EXPECT_EQ(written(*image), GetParam().expected) << GetParam().why;
}

// Type 04 value 1 gives 1 × 65536 + 4 = 0x10004, the same byte a type 02 base of 0x1000 reaches as
// 0x1000 × 16 + 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictParseTable,
    ::testing::Values(
        ParseCase{"a plain data record", kGood + "\n" + EOF_RECORD + "\n", kGoodBytes},
        ParseCase{"type 04 moves the following data by the value times 65 536",
                  hex_record(0x04, 0, {0x00, 0x01}) + "\n" + data_record(0x0004, {0x5A}) + "\n" +
                      EOF_RECORD,
                  {{0x10004, 0x5A}}},
        ParseCase{"type 02 moves the following data by the value times 16",
                  segment_record(0x1000) + "\n" + data_record(0x0004, {0x5A}) + "\n" + EOF_RECORD,
                  {{0x10004, 0x5A}}},
        ParseCase{"data ending exactly at the flash's end",
                  segment_record(0x1F3F) + "\n" + data_record(0x000E, {1, 2}) + "\n" + EOF_RECORD,
                  {{127998, 1}, {127999, 2}}},
        ParseCase{"empty lines may follow the end record",
                  kGood + "\r\n" + EOF_RECORD + "\r\n\r\n\n", kGoodBytes},
        ParseCase{"start address records are allowed",
                  hex_record(0x03, 0, {0, 0, 0, 0xC1}) + "\n" +
                      hex_record(0x05, 0, {0, 0, 0, 0xC1}) + "\n" + kGood + "\n" + EOF_RECORD,
                  kGoodBytes}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The embedded text holds only types 00, 03 and 01 (counted below), none of which the two modes
// read differently, so both must give the same image.
TEST(ParseIntelHexStrictly, TheBuiltInImageIsReadAsTheLenientModeReadsIt) {
    const auto strict = parse_intel_hex_strictly(firmware_image_text());
    ASSERT_TRUE(strict) << strict.error();
    EXPECT_TRUE(*strict == parse_intel_hex(firmware_image_text()));
}

TEST(ParseIntelHexStrictly, RefusesAnUnknownRecordType) {
    // The unknown type is on the second line, and the message counts lines from 1.
    const auto image = parse_intel_hex_strictly(kGood + "\n" + hex_record(0x06, 0, {}) + "\n");
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "fichier Intel HEX refusé, ligne 2 : type d'enregistrement inconnu");
}

TEST(ParseIntelHex, CrLfLineEndsGiveTheSameImageAsLf) {
    const std::string lf(firmware_image_text());
    std::string crlf;
    // Each LF becomes CR LF, so the lenient reader must drop the CR before every line end.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_NE(crlf, lf);
    EXPECT_TRUE(parse_intel_hex(crlf) == parse_intel_hex(lf));
}

TEST(VectorChecksum, MakesTheFirstEightWordsSumToZero) {
    FlashImage image(FLASH_IMAGE_SIZE, ERASED_BYTE);
    // Seven words go in as little-endian bytes at offsets 0..27; the eighth, at
    // VECTOR_CHECKSUM_OFFSET, is left for fill_vector_checksum.
    const std::uint32_t words[7] = {0x10001FF0, 0xC1, 0xC5, 0xC5, 0, 0, 0xDEADBEEF};
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::size_t b = 0; b < 4; ++b)
            image[4 * i + b] = std::uint8_t(words[i] >> (8 * b));
    }
    fill_vector_checksum(image);
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < 32; offset += 4)
        sum += word_at(image, offset);
    EXPECT_EQ(sum, 0u);
    // The expected word is the negated sum of the seven words, wrapped modulo 2^32.
    EXPECT_EQ(word_at(image, VECTOR_CHECKSUM_OFFSET),
              0u - (0x10001FF0u + 0xC1 + 0xC5 + 0xC5 + 0xDEADBEEF));
    EXPECT_EQ(image[32], ERASED_BYTE) << "only the checksum word changes";
}

// The embedded text, the maker's or the stand-in, has the maker's shape.
TEST(EmbeddedFirmware, HasTheMakersShape) {
    const std::string_view text = firmware_image_text();
    // 24972 = 566 × 44 + 36 + 20 + 12: lines of 43, 35, 19 and 11 characters for the four record
    // kinds counted below, each with its LF.
    EXPECT_EQ(text.size(), 24972u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 569);
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string_view::npos) << "upper-case hex only";

    std::map<std::string, int> records;  // "type/bytes" → count
    std::size_t next_offset = 0;
    bool contiguous = true;
    // Relies on every line ending in LF, checked above; a missing one would leave find at npos.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        const auto count = std::stoul(line.substr(1, 2), nullptr, 16);
        const auto offset = std::stoul(line.substr(3, 4), nullptr, 16);
        const std::string type = line.substr(7, 2);
        // ':' plus ten hex digits of count, offset, type and checksum, then two per data byte.
        ASSERT_EQ(line.size(), 11 + 2 * count) << line;
        records[type + "/" + std::to_string(count)]++;
        // Data records must follow each other without gaps; 566 × 16 + 12 = 9068 = 0x236C is where
        // they end.
        if (type == "00") {
            contiguous = contiguous && offset == next_offset;
            next_offset = offset + count;
        }
    }
    EXPECT_TRUE(contiguous);
    EXPECT_EQ(next_offset, 0x236Cu);
    EXPECT_EQ(records,
              (std::map<std::string, int>{{"00/16", 566}, {"00/12", 1}, {"03/4", 1}, {"01/0", 1}}));

    const FlashImage image = parse_intel_hex(text);
    EXPECT_EQ(word_at(image, VECTOR_CHECKSUM_OFFSET), 0u) << "the checksum is left to the flasher";
}

// What makes the stand-in a program a Cortex-M0 would run: a stack in RAM and
// handlers that are Thumb addresses of idle loops inside the image.
TEST(EmbeddedFirmware, StandInIsARunnableIdleProgram) {
    if (!firmware_is_standin())
        GTEST_SKIP() << "the maker's firmware is embedded";
    const FlashImage image = parse_intel_hex(firmware_image_text());
    // Word 0 is the initial stack pointer: inside the asserted range and 8-byte aligned.
    const std::uint32_t stack = word_at(image, 0);
    EXPECT_GE(stack, 0x10000000u);
    EXPECT_LE(stack, 0x10002000u);
    EXPECT_EQ(stack % 8, 0u);
    for (std::size_t vector : {1, 2, 3, 11, 14, 15, 16, 47}) {
        const std::uint32_t handler = word_at(image, 4 * vector);
        ASSERT_EQ(handler & 1, 1u) << "vector " << vector << " lacks the Thumb bit";
        // Clearing the Thumb bit gives the halfword address; code + 1 must lie below the data end,
        // 0x236C, and the two bytes read little-endian as 0xE7FE.
        const std::uint32_t code = handler & ~1u;
        ASSERT_LT(code + 1, 0x236Cu);
        EXPECT_EQ(image[code] | image[code + 1] << 8, 0xE7FE) << "vector " << vector << ": b .";
    }
}

}  // namespace
}  // namespace tovexa::firmware
