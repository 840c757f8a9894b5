/*
 * Checks how ReplyReader turns bytes from a scripted device into lines, and how expect_line
 * searches those lines. Each test feeds bytes into the ScriptedState, or lets it send bytes at an
 * interval, on a link opened at ISP_BAUD. It then reads lines and compares both their text and the
 * ManualClock's elapsed time. Failures are written as "!" followed by their text, so a table can
 * mix lines and errors in one expected vector.
 */
#include <gtest/gtest.h>

#include "scripted_device.h"
#include "serial/reply_reader.h"

namespace tovexa::serial {
namespace {

struct ReaderFixture : ::testing::Test {
    ManualClock clock;
    testing::ScriptedState state;
    SerialLink link =
        std::move(*open_link(testing::scripted_connector(state, clock), "/dev/x", ISP_BAUD));
    ReplyReader reader{link};

    // Reads count lines and stops at none of them. Each failure becomes "!" plus its error text,
    // so later reads show what the reader does after a timeout.
    std::vector<std::string> lines(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            auto line = reader.read_line();
            out.push_back(line ? *line : "!" + line.error());
        }
        return out;
    }
};

struct LineCase {
    const char* why;
    std::string input;
    std::vector<std::string> expected;
};

class ReadLineTable : public ReaderFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTable, SplitsAsTheBootloaderTerminates) {
    state.feed(GetParam().input);
    EXPECT_EQ(lines(static_cast<int>(GetParam().expected.size())), GetParam().expected)
        << GetParam().why;
}

// The text a read with no bytes at all gives, with the "!" that lines adds.
const std::string kTimeout = "!timeout ISP: aucune réponse";

// A CR alone ends a line, and a following LF belongs to it, so CR LF counts once. In "\r\n\n\rX"
// that makes three empty lines, from CR LF, then LF, then CR. A byte that is not valid UTF-8 comes
// out as the three-byte U+FFFD sequence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTable,
    ::testing::Values(
        LineCase{"CR LF ends a line", "OK\r\n", {"OK", kTimeout}},
        LineCase{"a lone LF ends a line", "OK\nA", {"OK", "A"}},
        LineCase{"byte after a CR begins the next line", "0\r1\r\n", {"0", "1", kTimeout}},
        LineCase{"CR with nothing after it", "J\r", {"J", kTimeout}},
        LineCase{"empty lines from CR and LF alone", "\r\n\n\rX", {"", "", "", "X"}},
        LineCase{"bytes stopping mid-line give the partial line", "Synchro", {"Synchro", kTimeout}},
        LineCase{"invalid UTF-8 becomes U+FFFD",
                 "a\xFF"
                 "b\r\n",
                 {"a\xEF\xBF\xBD"
                  "b"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ReaderFixture, LongLinesAreCutAt512Bytes) {
    state.feed(std::string(600, 'a'));
    // 600 bytes come out as 512 and then the remaining 88.
    EXPECT_EQ(lines(2), (std::vector<std::string>{std::string(512, 'a'), std::string(88, 'a')}));
}

// With nothing sent, one read waits exactly DEFAULT_TIMEOUT and then fails.
TEST_F(ReaderFixture, SilenceWaitsOneTimeout) {
    EXPECT_EQ(lines(1), std::vector<std::string>{kTimeout});
    EXPECT_EQ(clock.elapsed(), DEFAULT_TIMEOUT);
}

// Bytes that never stop coming, each within the time-out of the last, end
// the line at its deadline rather than after 512 of them.
TEST_F(ReaderFixture, ALineThatTricklesInForEverEndsAtItsDeadline) {
    state.babble = "a";
    state.babble_every = 1s;
    // Bytes arrive one second apart, each within the timeout of the last. The line still fails
    // once the whole reply has lasted past DEFAULT_TIMEOUT plus REPLY_ALLOWANCE.
    EXPECT_EQ(lines(1), std::vector<std::string>{"!" + std::string(ENDLESS_REPLY_TEXT)});
    EXPECT_LE(clock.elapsed(), DEFAULT_TIMEOUT + REPLY_ALLOWANCE);
}

TEST_F(ReaderFixture, ALineThatArrivesAtOnceIsNotCutByTheDeadline) {
    state.babble = "a";
    state.babble_every = 1ms;
    // At one byte per millisecond the length limit comes before the deadline, so the line is cut
    // at LONGEST_REPLY_LINE bytes and does not fail.
    EXPECT_EQ(lines(1), std::vector<std::string>{std::string(LONGEST_REPLY_LINE, 'a')});
}

TEST_F(ReaderFixture, ExpectLineFindsTheTextInsideALine) {
    state.feed("Synchronized\r\nxxOKyy\r\n");
    EXPECT_TRUE(expect_line(reader, "OK"));
}

// The first three lines do not contain "OK", so expect_line fails. The fourth line stays unread,
// and the next read_line returns it.
TEST_F(ReaderFixture, ExpectLineGivesUpAfterThreeLinesAndLeavesTheFourth) {
    state.feed("a\r\nb\r\nc\r\nOK\r\n");
    auto status = expect_line(reader, "OK");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "réponse attendue contenant 'OK' non reçue");
    EXPECT_EQ(lines(1), std::vector<std::string>{"OK"});
}

TEST_F(ReaderFixture, ExpectLinePassesOnTheReadFailure) {
    // Nothing is fed, so the reader's own timeout text is returned unchanged.
    auto status = expect_line(reader, "Synchronized");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "timeout ISP: aucune réponse");
}

}  // namespace
}  // namespace tovexa::serial
