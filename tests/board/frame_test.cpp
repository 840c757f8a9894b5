/*
 * Checks the board's framing: the exact bytes encode_frame gives for fixed requests, how
 * frame_checksum wraps, and read_reply over a scripted link that is fed bytes and timed by a
 * manual clock. Reply rows expect either a frame or a failure text, and also the bytes left
 * unread, which show where reading stopped. Further tests cover silence and endless input ending
 * at the time-out or deadline, link failures passed on by send_request, check_header's length, and
 * which written byte runs sound_page_run names as pages.
 */
#include <gtest/gtest.h>

#include "board/frame.h"
#include "board_tables.h"
#include "scratch_dir.h"
#include "scripted_device.h"

namespace tovexa::board {
namespace {

using serial::ManualClock;
using namespace std::chrono_literals;

// Turns frames into strings so they can be joined with noise and left-over bytes written as
// literals.
std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct RequestCase {
    const char* why;
    std::uint8_t code;
    Bytes payload;
    Bytes frame;
};

class FixedRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(FixedRequests, EncodeToTheBoardsBytes) {
    const auto& c = GetParam();
    EXPECT_EQ(encode_frame(c.code, c.payload), c.frame) << c.why;
}

// Every frame shown is "C>" (0x43 0x3E), the code, a two-byte length, the payload and a two-byte
// checksum. The checksum is the payload's byte sum XOR 0xAA55, so an empty payload gives 0xAA55
// and the single byte 0x01 gives 0xAA54.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedRequests,
    ::testing::Values(
        RequestCase{"info: empty payload sums to the bare XOR",
                    CMD_INFO,
                    {},
                    {0x43, 0x3E, 0x08, 0x00, 0x00, 0xAA, 0x55}},
        RequestCase{"first entry: 0x01 changes the low checksum byte",
                    CMD_SOUND_ENTRY,
                    {0x01},
                    {0x43, 0x3E, 0x2A, 0x00, 0x01, 0x01, 0xAA, 0x54}},
        RequestCase{"next entry",
                    CMD_SOUND_ENTRY,
                    {0x00},
                    {0x43, 0x3E, 0x2A, 0x00, 0x01, 0x00, 0xAA, 0x55}},
        RequestCase{
            "sound end", CMD_SOUND_END, {0x00}, {0x43, 0x3E, 0x2F, 0x00, 0x01, 0x00, 0xAA, 0x55}},
        RequestCase{"length and checksum are big-endian", CMD_SOUND_DATA, Bytes(256, 0xFF), [] {
                        // A length of 256 is sent as 0x01 then 0x00.
                        Bytes f{0x43, 0x3E, 0x24, 0x01, 0x00};
                        f.insert(f.end(), 256, 0xFF);
                        // 256 × 0xFF = 0xFF00; 0xFF00 ^ 0xAA55 = 0x5555
                        f.insert(f.end(), {0x55, 0x55});
                        return f;
                    }()}));

// Bits above the sixteenth are dropped before the XOR: 0x2AD4 XOR 0xAA55 is 0x8081.
TEST(FrameChecksum, WrapsAtSixteenBits) {
    // 300 × 0xFF = 76 500 = 0x2AD4 modulo 65 536.
    EXPECT_EQ(frame_checksum(Bytes(300, 0xFF)), 0x8081);
}

// left_unread is what the link still holds after the reply; it is empty when everything fed was
// consumed.
struct ReplyCase {
    const char* why;
    std::string input;
    // Either the expected frame or the expected failure text.
    std::optional<BoardFrame> frame;
    std::string error;
    std::string left_unread = "";
};

std::string frame_text(std::uint8_t code, const Bytes& payload) {
    return as_text(encode_frame(code, payload));
}

ReplyCase gives(const char* why, std::string input, BoardFrame frame, std::string left = "") {
    return ReplyCase{why, std::move(input), std::move(frame), "", std::move(left)};
}
ReplyCase fails(const char* why, std::string input, std::string error, std::string left = "") {
    return ReplyCase{why, std::move(input), std::nullopt, std::move(error), std::move(left)};
}

class ReadReply : public ::testing::TestWithParam<ReplyCase> {};

// Feeds the row's bytes, reads one reply, then compares what is still unread, so a row can show
// that reading stopped right after the header or after the checksum.
TEST_P(ReadReply, GivesTheFrameOrTheFailureText) {
    const auto& c = GetParam();
    ManualClock clock;
    testing::ScriptedState state;
    state.feed(c.input);
    auto link =
        serial::open_link(testing::scripted_connector(state, clock), "/dev/x", serial::BOARD_BAUD);
    ASSERT_TRUE(link);
    auto reply = read_reply(*link);
    if (c.frame) {
        ASSERT_TRUE(reply) << c.why << ": " << reply.error();
        EXPECT_EQ(*reply, *c.frame) << c.why;
    } else {
        ASSERT_FALSE(reply) << c.why;
        EXPECT_EQ(reply.error(), c.error) << c.why;
    }
    EXPECT_EQ(std::string(state.input.begin(), state.input.end()), c.left_unread) << c.why;
}

// In "\r\nxC\x01" + "C" + frame, each C not followed by '>' is passed over until "C>" appears. The
// length bytes 0x10 0x01 give 4097, which is refused right after the header, so "payload" stays
// unread. Literals holding \x00 take an explicit length, or the string would end at the first zero
// byte. The last row's checksum bytes 0x00 0xFF read as 0x00FF.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadReply,
    ::testing::Values(
        gives("empty payload, nothing before it", frame_text(0x08, {}), BoardFrame{0x08, {}}),
        gives("stray bytes and a lone C before C C >",
              std::string("\r\nxC\x01") + "C" + frame_text(0x08, {}), BoardFrame{0x08, {}}),
        gives("any reply code is accepted", frame_text(0xFF, {0x01}), BoardFrame{0xFF, {0x01}}),
        gives("bytes after the checksum stay for the next reply", frame_text(0x2A, {0x07}) + "C>",
              BoardFrame{0x2A, {0x07}}, "C>"),
        gives("4096 bytes is the largest payload read", frame_text(0x08, Bytes(4096, 0x41)),
              BoardFrame{0x08, Bytes(4096, 0x41)}),
        fails("silence", "", NO_MAGIC), fails("only noise", "abcC", NO_MAGIC),
        fails("stops in the header", std::string("C>\x08\x00", 4), CUT),
        fails("stops in the payload", std::string("C>\x08\x00\x05", 5) + "ab", CUT),
        fails("stops in the checksum", std::string("C>\x08\x00\x01\x01\xAA", 7), CUT),
        fails("4097 is refused before reading on", std::string("C>\x08\x10\x01", 5) + "payload",
              "payload trop grand: 4097 > 4096", "payload"),
        fails("checksum of an empty payload sent for payload 01",
              std::string("C>\x08\x00\x01\x01\xAA\x55", 8),
              "checksum KXVSerial: reçu 0xAA55, calculé 0xAA54"),
        fails("checksum digits are zero-padded upper case",
              std::string("C>\x08\x00\x00\x00\xFF", 7),
              "checksum KXVSerial: reçu 0x00FF, calculé 0xAA55")));

// With nothing fed, read_reply gives up once the clock has run exactly one DEFAULT_TIMEOUT.
TEST(ReadReplyTiming, SilenceEndsAfterOneTimeout) {
    ManualClock clock;
    testing::ScriptedState state;
    auto link =
        serial::open_link(testing::scripted_connector(state, clock), "/dev/x", serial::BOARD_BAUD);
    ASSERT_TRUE(link);
    auto reply = read_reply(*link);
    ASSERT_FALSE(reply);
    EXPECT_EQ(clock.elapsed(), serial::DEFAULT_TIMEOUT);
}

// A port that never falls silent for a whole time-out: noise, or a reply
// whose bytes trickle in. Each ends at the reply's deadline.
struct BabbleCase {
    const char* why;
    std::string input;  // before the babble
    std::string babble;
    serial::Duration every;
};
void PrintTo(const BabbleCase& c, std::ostream* os) {
    *os << c.why;
}

class ReadReplyBabble : public ::testing::TestWithParam<BabbleCase> {};

// Bytes keep coming, so a per-read time-out alone would never end the reply. It must instead fail
// with ENDLESS_REPLY_TEXT within DEFAULT_TIMEOUT plus REPLY_ALLOWANCE of clock time.
TEST_P(ReadReplyBabble, EndsAtTheReplysDeadline) {
    const testing::AlarmGuard guard(10);
    const auto& c = GetParam();
    ManualClock clock;
    testing::ScriptedState state;
    state.feed(c.input);
    state.babble = c.babble;
    state.babble_every = c.every;
    auto link =
        serial::open_link(testing::scripted_connector(state, clock), "/dev/x", serial::BOARD_BAUD);
    ASSERT_TRUE(link);
    auto reply = read_reply(*link);
    ASSERT_FALSE(reply) << c.why;
    EXPECT_EQ(reply.error(), serial::ENDLESS_REPLY_TEXT) << c.why;
    EXPECT_LE(clock.elapsed(), serial::DEFAULT_TIMEOUT + serial::REPLY_ALLOWANCE) << c.why;
}

// The last row's header announces 0x1000 = 4096 payload bytes, so trickling in at one byte a
// second it could not finish by the deadline.
INSTANTIATE_TEST_SUITE_P(
    Babble, ReadReplyBabble,
    ::testing::Values(BabbleCase{"line noise, lone C included, at full speed", "", "xC", 10us},
                      BabbleCase{"noise trickling in one byte a second", "", "xC", 1s},
                      BabbleCase{"a payload of 4096 bytes trickling in",
                                 std::string("C>\x08\x10\x00", 5), "p", 1s}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The scripted link's write error reaches the caller of send_request as the same text, with
// nothing added.
TEST(ReadReplyFailures, TheLinksOwnFailureIsPassedOnUnchanged) {
    ManualClock clock;
    testing::ScriptedState state;
    state.fail_write = "Input/output error";
    auto link =
        serial::open_link(testing::scripted_connector(state, clock), "/dev/x", serial::BOARD_BAUD);
    ASSERT_TRUE(link);
    auto sent = send_request(*link, CMD_INFO);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "Input/output error");
}

// The bytes 0x01 and 0x02 give 0x0102 = 258, with the first as the high byte.
TEST(CheckHeader, ReadsTheLengthBigEndian) {
    auto header = check_header(0x2A, 0x01, 0x02);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->code, 0x2A);
    EXPECT_EQ(header->length, 0x0102);
}

// What a trace may summarise: one write that is exactly one frame of sound
// data, as a write sends a page; anything else stays in full.
struct WrittenCase {
    const char* why;
    Bytes written;
    bool page;
};

class SoundPageRuns : public ::testing::TestWithParam<WrittenCase> {};

// A recognised run is named "pages de son"; anything else yields nullptr.
TEST_P(SoundPageRuns, AreTheWritesOfWholeDataFrames) {
    const char* run = sound_page_run(GetParam().written);
    EXPECT_EQ(run != nullptr, GetParam().page) << GetParam().why;
    if (run != nullptr)
        EXPECT_STREQ(run, "pages de son");
}

Bytes page_frame(std::size_t size) {
    return encode_frame(CMD_SOUND_DATA, Bytes(size, 0x5A));
}

Bytes first_bytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

Bytes with_extra_byte(Bytes bytes) {
    bytes.push_back(0x00);
    return bytes;
}

// One whole CMD_SOUND_DATA frame counts, whether its payload is 256 bytes (the blank page) or 255
// (a sound page). A 255-byte page frame is 2 + 1 + 2 + 255 + 2 = 262 bytes, so neither its first
// 100 bytes nor 263 bytes count.
INSTANTIATE_TEST_SUITE_P(
    Board, SoundPageRuns,
    ::testing::Values(
        WrittenCase{"the blank page", page_frame(256), true},
        WrittenCase{"a page of sound", page_frame(255), true},
        WrittenCase{"the header of a sound", encode_frame(CMD_SOUND_BEGIN, Bytes(10, 0x41)), false},
        WrittenCase{"the end of a sound", encode_frame(CMD_SOUND_END, Bytes{0x00}), false},
        WrittenCase{"part of a page that the port took", first_bytes(page_frame(255), 100), false},
        WrittenCase{"a page and more", with_extra_byte(page_frame(255)), false},
        WrittenCase{"nothing", Bytes{}, false}));

}  // namespace
}  // namespace tovexa::board
