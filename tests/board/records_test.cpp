/*
 * Tests the decoding of the board's info record and its sound entries, and the display text built
 * from both. decode_info gets payloads that fields and blocks join with zero bytes.
 * decode_sound_entry gets 29-byte records built by entry_bytes and is checked against SoundEntry
 * values built by entry. memory_text, memory_fraction, sound_line and device_line are checked on
 * hand-filled BoardInfo and SoundEntry values. Each parameterised case carries a why text that is
 * streamed into every failure message.
 */
#include <gtest/gtest.h>

#include "board/board_display.h"
#include "board/frame.h"
#include "board/records.h"
#include "board_tables.h"

namespace tovexa::board {
namespace {

// Copies the text byte for byte, zero bytes included, because payloads are std::string values
// whose separators are real zero bytes.
Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One zero byte held as a std::string; a "\0" literal would decay to an empty C string when
// concatenated and add nothing.
const std::string S = std::string(1, '\0');

struct InfoCase {
    const char* why;
    std::string payload;
    std::vector<std::string> texts;  // product, versions, format date, chip, serial
    // Expected block counts from the sixth and seventh fields, read as hexadecimal ("7FA" gives
    // 2042), or 0 when the field is missing or rejected.
    std::uint32_t used;
    std::uint32_t total;
};

class DecodeInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DecodeInfo, SplitsAtZeroBytesAndReadsHexBlocks) {
    const auto& c = GetParam();
    const BoardInfo info = decode_info(bytes_of(c.payload));
    EXPECT_EQ((std::vector<std::string>{info.product, info.versions, info.format_date,
                                        info.memory_chip, info.serial}),
              c.texts)
        << c.why;
    EXPECT_EQ(info.used_blocks, c.used) << c.why;
    EXPECT_EQ(info.total_blocks, c.total) << c.why;
    // The info payload alone yields no sound entries; these are expected only from
    // decode_sound_entry records.
    EXPECT_TRUE(info.sound_entries.empty());
}

// The fields joined by 0x00 separators.
std::string fields(std::initializer_list<std::string> parts) {
    // The first part gets no separator and each later one is preceded by S, so n parts give n−1
    // zero bytes and an empty list gives an empty string.
    std::string out;
    for (const auto& p : parts)
        out += (&p == parts.begin() ? "" : S) + p;
    return out;
}

// Empty texts and the two block numbers as the board wrote them.
InfoCase blocks(const char* why, const std::string& used_text, const std::string& total_text,
                std::uint32_t used, std::uint32_t total) {
    // Five empty texts then the two block fields, so only the number parsing varies between these
    // cases.
    return InfoCase{why,
                    fields({"", "", "", "", "", used_text, total_text}),
                    {"", "", "", "", ""},
                    used,
                    total};
}

// Texts keep their spaces, while block numbers are trimmed of white space, the no-break space
// included. One leading plus is accepted. A minus, a 0x prefix, an inner space, a second plus or a
// value past 0xFFFFFFFF gives 0. Leading zeros do not count against the 32-bit range, and fields
// past the seventh are dropped.
INSTANTIATE_TEST_SUITE_P(
    Records, DecodeInfo,
    ::testing::Values(
        InfoCase{"a full record",
                 fields({"Bruiteur", "HW 2", "12/03/2024", "W25Q64", "KXV-A4611C98", "68", "7FA"}),
                 {"Bruiteur", "HW 2", "12/03/2024", "W25Q64", "KXV-A4611C98"},
                 0x68,
                 2042},
        InfoCase{"fields up to the serial only",
                 fields({"a", "b", "c", "d", "KXV-1"}),
                 {"a", "b", "c", "d", "KXV-1"},
                 0,
                 0},
        InfoCase{"empty payload gives one empty field", "", {"", "", "", "", ""}, 0, 0},
        InfoCase{"adjacent separators and a trailing one",
                 fields({"a", "", "c", "d", " KXV ", "1", "2", ""}),
                 {"a", "", "c", "d", " KXV "},
                 1,
                 2},
        blocks("blocks trimmed, lower case, leading plus", " 7fa ", "+7FA", 2042, 2042),
        blocks("a no-break space around the number is white space",
               "\xC2\xA0"
               "7FA\t",
               "\n7FA", 2042, 2042),
        blocks("minus sign and 0x prefix give 0", "-7FA", "0x7FA", 0, 0),
        blocks("above 32 bits and a lone plus give 0", "1FFFFFFFF", "+", 0, 0),
        blocks("largest value; two pluses give 0", "FFFFFFFF", "++1", 0xFFFFFFFF, 0),
        blocks("leading zeros do not overflow; an inner space gives 0", "000000000001", "7 FA", 1,
               0),
        InfoCase{"invalid UTF-8 becomes U+FFFD, fields after the seventh ignored",
                 fields({"\xFF"
                         "a",
                         "b", "c", "d", "e", "1", "2", "junk", "9"}),
                 {"\xEF\xBF\xBD"
                  "a",
                  "b", "c", "d", "e"},
                 1,
                 2}));

struct EntryCase {
    const char* why;
    Bytes payload;
    // Empty when the record marks the end of the list rather than a sound.
    std::optional<SoundEntry> entry;
};

// Lays out one record: bytes 0–15 the zero-padded name, 16–19 the size little-endian, 20–23 the
// start address, 24 the kind, and 25–28 the date as day, month, year past 2000 and hour. The name
// must fit in 16 bytes or it overwrites the size.
Bytes entry_bytes(std::string_view name16, std::uint32_t size, std::uint8_t kind,
                  std::array<std::uint8_t, 4> date = {14, 3, 24, 9}) {
    Bytes b(29, 0x00);
    std::copy(name16.begin(), name16.end(), b.begin());
    for (int i = 0; i < 4; ++i)
        b[16 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    b[20] = 0x77;  // start address, ignored
    b[24] = kind;
    std::copy(date.begin(), date.end(), b.begin() + 25);
    return b;
}

// Matches entry_bytes' default date {14, 3, 24, 9}: year byte 24 reads back as 2024, day 14, month
// 3, hour 9.
SoundEntry entry(std::string name, std::uint32_t size, std::uint8_t kind = 0x21) {
    return SoundEntry{std::move(name), size, 2024, kind, 14, 3, 9};
}

class DecodeSoundEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DecodeSoundEntry, ReadsOneRecordOrTheEndOfTheList) {
    const auto& c = GetParam();
    EXPECT_EQ(decode_sound_entry(c.payload), c.entry) << c.why;
}

// Valid UTF-8 in a name is kept as UTF-8, and other bytes are read as Latin-1. A UTF-8 character
// cut at byte 16 is dropped. A record shorter than 29 bytes, or of kind 0 or 0xFF, ends the list.
INSTANTIATE_TEST_SUITE_P(
    Records, DecodeSoundEntry,
    ::testing::Values(
        EntryCase{"name padded with zeros, size little-endian",
                  entry_bytes("FT0019_H14.wav", 57 * 4096 + 5, 0x21),
                  entry("FT0019_H14.wav", 57 * 4096 + 5)},
        EntryCase{"sixteen bytes without zero stay whole", entry_bytes("ABCDEFGHIJKLMNOP", 1, 1),
                  entry("ABCDEFGHIJKLMNOP", 1, 1)},
        EntryCase{"trailing zeros and spaces go, a leading space stays",
                  entry_bytes(std::string(" son  \0 \0", 9), 2, 2), entry(" son", 2, 2)},
        EntryCase{"inner zero becomes a space", entry_bytes(std::string("a\0b", 3), 3, 3),
                  entry("a b", 3, 3)},
        EntryCase{"Latin-1 é is kept, a final no-break space removed",
                  entry_bytes("caf\xE9\xA0", 4, 4), entry("caf\xC3\xA9", 4, 4)},
        // As this program sends names: UTF-8, read back as such.
        EntryCase{"UTF-8 è is read as one character", entry_bytes("sir\xC3\xA8ne.mp3", 5, 5),
                  entry("sir\xC3\xA8ne.mp3", 5, 5)},
        EntryCase{"UTF-8 cut inside a character by the 16-byte field loses that character",
                  entry_bytes("abcdefghijklmno\xC3", 6, 6), entry("abcdefghijklmno", 6, 6)},
        EntryCase{"28 bytes end the list", Bytes(28, 0x01), std::nullopt},
        EntryCase{"kind 0xFF ends the list", entry_bytes("X", 1, 0xFF), std::nullopt},
        EntryCase{"kind 0 ends the list", entry_bytes("X", 1, 0x00), std::nullopt},
        EntryCase{"kind 1 with every other byte 0xFF is an entry",
                  [] {
                      // Every byte but the kind is 0xFF, so only the kind decides whether the list
                      // ends; the year byte 0xFF reads as 2000 + 255 = 2255.
                      Bytes b(29, 0xFF);
                      b[24] = 0x01;
                      return b;
                  }(),
                  [] {
                      std::string name;
                      for (int i = 0; i < 16; ++i)
                          name += "\xC3\xBF";
                      return SoundEntry{name, 0xFFFFFFFF, 2255, 0x01, 0xFF, 0xFF, 0xFF};
                  }()},
        EntryCase{"bytes after the 29th are ignored",
                  [] {
                      Bytes b = entry_bytes("Z", 9, 0x21);
                      // A 32-byte record; only its first 29 bytes count.
                      b.insert(b.end(), {1, 2, 3});
                      return b;
                  }(),
                  entry("Z", 9)}));

struct DisplayCase {
    const char* why;
    std::uint32_t used;
    std::uint32_t total;
    std::string memory;
    // Expected used ÷ total, left unclamped.
    float fraction;
};

class MemoryDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(MemoryDisplay, ShowsSecondsToTheNearestValue) {
    const auto& c = GetParam();
    BoardInfo info;
    info.used_blocks = c.used;
    info.total_blocks = c.total;
    EXPECT_EQ(memory_text(info), c.memory) << c.why;
    // The gauge is not clamped: 3000 used of 2042 gives about 1.47. A total of 0 gives 0 rather
    // than a division by zero.
    EXPECT_FLOAT_EQ(memory_fraction(info), c.fraction) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Display, MemoryDisplay,
    ::testing::Values(
        DisplayCase{"the demonstration's board", 0x68, 0x7FA,
                    "Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)",
                    104.0f / 2042.0f},
        DisplayCase{"more used than in all: nothing free, gauge above 1", 3000, 2042,
                    "Mémoire : 185.1 s utilisées · 0.0 s disponibles (126 s au total)",
                    3000.0f / 2042.0f},
        DisplayCase{"a total of 0", 0, 0,
                    "Mémoire : 0.0 s utilisées · 0.0 s disponibles (0 s au total)", 0.0f}));

struct SoundLineCase {
    const char* why;
    std::uint32_t size;
    std::string line;
};

class SoundLine : public ::testing::TestWithParam<SoundLineCase> {};

// A sound is as long as the blocks it takes, as the memory used counts it
// and as the window measured it before writing: a block begun counts whole.
TEST_P(SoundLine, CountsTheBlocksTheSoundTakes) {
    const auto& c = GetParam();
    // Only the name and size are set; sound_line reads nothing else here.
    EXPECT_EQ(sound_line(SoundEntry{"FT0019_H14.wav", c.size}), c.line) << c.why;
}

// Sizes are rounded up to whole 4096-byte blocks, then shown to one decimal rounded half up. 500
// blocks give 30.85 s, shown as 30.9. 0xFFFFFFFF bytes round up to 1 048 576 blocks, shown as
// 64697.1 s. 4095 bytes take one block.
INSTANTIATE_TEST_SUITE_P(
    Display, SoundLine,
    ::testing::Values(SoundLineCase{"nothing", 0, "FT0019_H14.wav  ·  0.0 s"},
                      SoundLineCase{"less than a block", 4095, "FT0019_H14.wav  ·  0.1 s"},
                      SoundLineCase{"one block", 4096, "FT0019_H14.wav  ·  0.1 s"},
                      SoundLineCase{"57 blocks", 57 * 4096, "FT0019_H14.wav  ·  3.5 s"},
                      SoundLineCase{"57 blocks and a byte: 58 taken", 57 * 4096 + 1,
                                    "FT0019_H14.wav  ·  3.6 s"},
                      SoundLineCase{"500 blocks: 30.85 s, a half up", 500 * 4096,
                                    "FT0019_H14.wav  ·  30.9 s"},
                      SoundLineCase{"largest size", 0xFFFFFFFF, "FT0019_H14.wav  ·  64697.1 s"}));

// A name or serial read from the board cannot move the cursor, clear the
// screen or break its line in two where it is printed.
TEST(BoardLines, ControlCharactersFromTheBoardAreEscaped) {
    EXPECT_EQ(sound_line(SoundEntry{"a\x1b[2Jb\nc\r\x7f", 4096}),
              "a\\u{1b}[2Jb\\u{a}c\\u{d}\\u{7f}  ·  0.1 s");
    EXPECT_EQ(sound_line(SoundEntry{"\xc2\x9b"
                                    "31m",
                                    4096}),
              "\\u{9b}31m  ·  0.1 s")
        << "a C1 control, which some terminals take as an escape";
    BoardInfo info;
    info.serial = "KXV\x1b]0;titre\x07";
    // device_line escapes the serial the same way; with no sound entries the count shown is 0.
    EXPECT_EQ(device_line(info), "Bruiteur KXV\\u{1b}]0;titre\\u{7} · 0 son(s)");
}

TEST(DeviceLine, KeepsTheSerialAsReceived) {
    BoardInfo info;
    info.serial = " KXV-A4611C98 ";
    info.sound_entries.resize(2);
    // Both spaces around the serial are kept, giving the doubled spaces after "Bruiteur" and
    // before the dot.
    EXPECT_EQ(device_line(info), "Bruiteur  KXV-A4611C98  · 2 son(s)");
}

}  // namespace
}  // namespace tovexa::board
