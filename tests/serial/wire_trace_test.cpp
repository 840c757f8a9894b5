/*
 * Checks the wire trace: a text file in which a traced connector writes one timestamped line for
 * each opening, write, read, modem-line change, silence and closing on a port. The fixture opens a
 * WireTrace on a scratch file and wraps the scripted connector with traced_connector, so every
 * link operation both reaches the scripted device and is logged. Tests then read the file back
 * line by line. They cover timing and gathering of reads, text escaping, failures, the size limit,
 * summaries of bulk runs, writes from several threads, and outputs that fail or never drain.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "scratch_dir.h"
#include "scripted_device.h"
#include "serial/reply_reader.h"
#include "serial/serial_link.h"
#include "serial/tracing_port_device.h"
#include "serial/wire_trace.h"
#include "text_lines.h"

namespace tovexa::serial {
namespace {

using testing::lines_of;

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TraceFixture : ::testing::Test {
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    // Records a failed expectation and returns null when the trace cannot be opened, so the
    // calling test stops at its next use of the trace.
    std::shared_ptr<WireTrace> open_trace(std::size_t limit = TRACE_LIMIT_BYTES) {
        auto trace = WireTrace::open(path, limit);
        EXPECT_TRUE(trace) << trace.error();
        return trace ? *trace : nullptr;
    }
    SerialLink open_traced(const std::shared_ptr<WireTrace>& trace, std::uint32_t baud) {
        auto link = open_link(traced_connector(testing::scripted_connector(state, clock), trace),
                              "/dev/x", baud);
        EXPECT_TRUE(link);
        return std::move(*link);
    }
    // The trace as lines, without their line feeds.
    std::vector<std::string> trace_lines() const { return lines_of(file_text(path)); }

    testing::ScratchDir scratch{"tovexa-trace"};
    std::string path = scratch / "trace.txt";
    ManualClock clock;
    testing::ScriptedState state;
};

// Times are milliseconds since the trace opened, with three decimals. 122.500 is the 120 ms reset
// plus the 2.5 ms advance. 1622.500 adds the 1500 ms silent read. The four one-byte reads appear
// as a single "received 4 bytes" line.
TEST_F(TraceFixture, ABoardExchangeIsTimedFromTheOpeningAndReadsAreGathered) {
    clock.advance(5s);  // times count from the opening, not from the clock's start
    {
        SerialLink link = open_traced(open_trace(), BOARD_BAUD);
        ASSERT_TRUE(reset_to_application(link));
        clock.advance(2500us);
        ASSERT_TRUE(link.write_all(std::string_view("C>\x01\x00\x00", 5)));
        state.feed(std::string_view("C>\x81\x00", 4));
        // The reply is read a byte at a time, as the frame reader does.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(link.read_byte());
        // The fifth read finds nothing. It waits out the timeout and is logged as silence.
        ASSERT_FALSE(*link.read_byte());
    }
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 "      0.000 /dev/x ouverture à 1500000 bauds",
                                 "      0.000 /dev/x DTR activé",
                                 "     20.000 /dev/x RTS relâché",
                                 "     70.000 /dev/x DTR relâché",
                                 "    122.500 /dev/x envoyé 5 octets : 43 3e 01 00 00",
                                 "    122.500 /dev/x reçu 4 octets : 43 3e 81 00",
                                 "   1622.500 /dev/x rien reçu en 1500 ms",
                                 "   1622.500 /dev/x fermeture",
                             }));
}

// At ISP_BAUD, a byte run that is all text is shown both in hexadecimal and as a quoted string,
// with quote, backslash, tab, CR and LF escaped. Each ReplyReader line gets its own trace line.
// The eight lines are the opening, the sent bytes, three received lines, the hex-only line, the
// silence and the closing.
TEST_F(TraceFixture, BootloaderLinesAreAlsoShownAsTextOneLineEach) {
    {
        SerialLink link = open_traced(open_trace(), ISP_BAUD);
        ASSERT_TRUE(link.write_all("J\r\n"));
        state.feed("J\r\n0\r\n\"a\\b\"\t\r\n");
        ReplyReader reader(link);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(reader.read_line());
        state.feed(std::string_view("ok\xff", 3));
        ASSERT_TRUE(link.read_byte());
        ASSERT_TRUE(link.read_byte());
        ASSERT_TRUE(link.read_byte());
        ASSERT_FALSE(*link.read_byte());
    }
    const auto lines = trace_lines();
    ASSERT_EQ(lines.size(), 8u) << file_text(path);
    EXPECT_EQ(lines[1], "      0.000 /dev/x envoyé 3 octets : 4a 0d 0a \"J\\r\\n\"");
    EXPECT_EQ(lines[2], "      0.000 /dev/x reçu 3 octets : 4a 0d 0a \"J\\r\\n\"");
    EXPECT_EQ(lines[3], "      0.000 /dev/x reçu 3 octets : 30 0d 0a \"0\\r\\n\"");
    EXPECT_EQ(lines[4],
              "      0.000 /dev/x reçu 8 octets : 22 61 5c 62 22 09 0d 0a "
              "\"\\\"a\\\\b\\\"\\t\\r\\n\"");
    // Bytes that are not all text are shown in hexadecimal only.
    EXPECT_EQ(lines[5], "      0.000 /dev/x reçu 3 octets : 6f 6b ff");
}

TEST_F(TraceFixture, BytesThatStopComingAreWrittenBeforeTheWaitEnds) {
    std::vector<std::string> seen;  // the trace at each silent read
    // The trace file is captured each time the scripted device finds nothing to give.
    state.on_silence = [&] { seen.push_back(file_text(path)); };
    SerialLink link = open_traced(open_trace(), BOARD_BAUD);
    link.set_timeout(LONG_TIMEOUT);
    state.feed("C>");
    ASSERT_TRUE(link.read_byte());
    ASSERT_TRUE(link.read_byte());
    ASSERT_FALSE(*link.read_byte());
    // A run stopped during the 30 s wait would still have the reply's start.
    ASSERT_EQ(seen.size(), 2u);
    // The first capture has no received line. The second, taken during the long wait, already
    // shows both bytes. Gathered bytes are therefore written when silence begins, not when the
    // wait ends.
    EXPECT_EQ(seen[0].find(" reçu "), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find(" reçu 2 octets : 43 3e \"C>\"\n"), std::string::npos) << seen[1];
    EXPECT_EQ(clock.elapsed(), LONG_TIMEOUT) << "the wait is as long as asked";
}

struct FailureCase {
    const char* why;
    std::function<void(testing::ScriptedState&)> arrange;
    std::function<bool(SerialLink&)> act;
    const char* line;
};

TEST_F(TraceFixture, FailuresOfThePortAreTracedWithTheirText) {
    const FailureCase cases[] = {
        {"a write the port refuses", [](auto& s) { s.fail_write = "Operation timed out"; },
         [](SerialLink& l) { return l.write_all("x").ok(); },
         "      0.000 /dev/x erreur d'écriture (délai 1500 ms) : Operation timed out"},
        {"a read that fails", [](auto& s) { s.fail_read = "Input/output error"; },
         [](SerialLink& l) { return l.read_byte().ok(); },
         "      0.000 /dev/x erreur de lecture : Input/output error"},
        {"a modem line that cannot be set", [](auto& s) { s.fail_line = "Broken pipe"; },
         [](SerialLink& l) { return l.set_rts(true).ok(); },
         "      0.000 /dev/x RTS activé : échec : Broken pipe"},
    };
    for (const FailureCase& c : cases) {
        // State is reset before each case, and each case expects only three lines: opening,
        // failure and closing. Opening the trace again must therefore start the file afresh.
        state = {};
        c.arrange(state);
        {
            SerialLink link = open_traced(open_trace(), BOARD_BAUD);
            EXPECT_FALSE(c.act(link)) << c.why;
        }
        const auto lines = trace_lines();
        ASSERT_EQ(lines.size(), 3u) << c.why << "\n" << file_text(path);
        EXPECT_EQ(lines[1], c.line) << c.why;
    }
}

TEST_F(TraceFixture, AFailedOpeningIsTracedAndItsErrorPassedOn) {
    const Connector refusing{
        [](const std::string&, std::uint32_t) -> Result<std::unique_ptr<PortDevice>> {
            return fail("Permission denied");
        },
        &clock};
    // A line feed in a port name given by hand keeps to its line.
    auto link = open_link(traced_connector(refusing, open_trace()), "/dev/y\nz", ISP_BAUD);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "ouverture /dev/y\nz échouée: Permission denied");
    EXPECT_EQ(file_text(path),
              "      0.000 /dev/y\\x0az ouverture à 115200 bauds échouée : "
              "Permission denied\n");
}

// Twenty 30-byte lines offered under a 200-byte limit. The file stays within the limit, ends with
// a line feed and ends with the stop line. failure() reports the limit as a failure.
TEST_F(TraceFixture, ATraceStopsAtItsLimitWithALastLineSayingSo) {
    constexpr std::size_t limit = 200;
    auto trace = open_trace(limit);
    const std::string line(29, 'x');  // 30 bytes with its line feed
    for (int i = 0; i < 20; ++i)
        trace->write_line(line);
    const std::string text = file_text(path);
    EXPECT_LE(text.size(), limit);
    const auto lines = lines_of(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), trace_stopped_line(limit));
    // Five of ours (150 bytes); a sixth would leave no room for the last line.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_TRUE(text.ends_with('\n'));
    // A trace cut short is told on standard error as any incomplete one.
    EXPECT_EQ(trace->failure(), "limite de 200 octets atteinte");
    EXPECT_EQ(trace_stopped_line(TRACE_LIMIT_BYTES), "trace arrêtée : limite de 64 Mio atteinte");
}

// The writes a caller names as a run of bulk data (the pages of a sound):
// the first ones and the last in full, those between as one line, so that
// a long write keeps its end, where failures show, within the limit.
const BulkWrites PAGES = [](std::span<const std::uint8_t> written) -> const char* {
    // Names every write starting with 'P' as part of the "pages" run. A nullptr for any other
    // write keeps it out of the run.
    return !written.empty() && written[0] == 'P' ? "pages" : nullptr;
};

class BulkRuns : public TraceFixture, public ::testing::WithParamInterface<int> {};

// With seven pages written 1 ms apart, P0 and P1 appear in full. P2 to P5 become one summary line:
// 4 pages, 8 bytes, the last at 6.000. P6 appears in full at 7.000, E at 8.000, and the silence
// 1500 ms later at 1508.000. With two pages nothing is summarised, and E is at 3.000.
TEST_P(BulkRuns, KeepTheirEndsAndSummariseTheirMiddle) {
    const int run = GetParam();
    {
        auto link = open_link(
            traced_connector(testing::scripted_connector(state, clock), open_trace(), PAGES),
            "/dev/x", BOARD_BAUD);
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->write_all(std::string_view("H")));
        for (int i = 0; i < run; ++i) {
            clock.advance(1ms);
            ASSERT_TRUE(link->write_all("P" + std::to_string(i)));
        }
        clock.advance(1ms);
        ASSERT_TRUE(link->write_all(std::string_view("E")));
        ASSERT_FALSE(*link->read_byte());
    }
    // H and E plus two bytes for each "P" followed by one digit, so summarising drops nothing from
    // what the device receives.
    EXPECT_EQ(state.written.size(), 2u + 2u * run) << "every byte still goes out";
    std::vector<std::string> expected = {"      0.000 /dev/x ouverture à 1500000 bauds",
                                         "      0.000 /dev/x envoyé 1 octet : 48 \"H\"",
                                         "      1.000 /dev/x envoyé 2 octets : 50 30 \"P0\"",
                                         "      2.000 /dev/x envoyé 2 octets : 50 31 \"P1\""};
    if (run == 7) {
        expected.push_back("      3.000 /dev/x … 4 pages non détaillées (8 octets, jusqu'à 6.000)");
        expected.push_back("      7.000 /dev/x envoyé 2 octets : 50 36 \"P6\"");
    }
    const std::string end = run == 7 ? "      8.000" : "      3.000";
    const std::string quiet = run == 7 ? "   1508.000" : "   1503.000";
    expected.push_back(end + " /dev/x envoyé 1 octet : 45 \"E\"");
    expected.push_back(quiet + " /dev/x rien reçu en 1500 ms");
    expected.push_back(quiet + " /dev/x fermeture");
    EXPECT_EQ(trace_lines(), expected);
}

// Seven pages hide four; two are all shown, with nothing to summarise.
INSTANTIATE_TEST_SUITE_P(Trace, BulkRuns, ::testing::Values(7, 2));

// A run cut off by a failure ends with its last page in full, then the
// failure.
TEST_F(TraceFixture, ARunOfBulkWritesCutByAFailureShowsItsLastPageThenTheFailure) {
    {
        auto link = open_link(
            traced_connector(testing::scripted_connector(state, clock), open_trace(), PAGES),
            "/dev/x", BOARD_BAUD);
        ASSERT_TRUE(link);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(link->write_all("P" + std::to_string(i)));
        state.fail_write = "Input/output error";
        ASSERT_FALSE(link->write_all(std::string_view("P5")));
    }
    const auto lines = trace_lines();
    // P0 to P4 are all written at time 0 and P5 fails. The lines are the opening, P0, P1, a
    // summary of P2 and P3, P4 in full, the write failure and the closing.
    ASSERT_EQ(lines.size(), 7u) << file_text(path);
    EXPECT_TRUE(lines[3].ends_with("… 2 pages non détaillées (4 octets, jusqu'à 0.000)"))
        << lines[3];
    EXPECT_TRUE(lines[4].ends_with("envoyé 2 octets : 50 34 \"P4\"")) << lines[4];
    EXPECT_TRUE(lines[5].ends_with(") : Input/output error")) << lines[5];
}

TEST_F(TraceFixture, LinesFromSeveralThreadsStayWhole) {
    auto trace = open_trace();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each line is "port-", the thread's digit, a space and 200 copies of that thread's
        // letter, which makes 207 bytes.
        threads.emplace_back([&trace, t] {
            const std::string line = "port-" + std::to_string(t) + " " + std::string(200, 'a' + t);
            for (int i = 0; i < 500; ++i)
                trace->write_line(line);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto lines = trace_lines();
    EXPECT_EQ(lines.size(), 2000u);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 207u) << line;
        // The digit at index 5 gives the thread, so any mixing of two threads' bytes inside a line
        // breaks the length check or the letter check.
        const char letter = static_cast<char>('a' + (line[5] - '0'));
        ASSERT_EQ(line.substr(7), std::string(200, letter)) << line;
    }
}

TEST_F(TraceFixture, AFullDiskEndsTheTraceButNotTheExchange) {
    // Every write to /dev/full fails with "no space". The link's write and reset must still
    // succeed, and the trace keeps the error text in failure().
    auto trace = WireTrace::open("/dev/full");
    ASSERT_TRUE(trace) << trace.error();
    SerialLink link = open_traced(*trace, BOARD_BAUD);
    EXPECT_TRUE(link.write_all("ping"));
    EXPECT_TRUE(reset_to_application(link));
    EXPECT_EQ((*trace)->failure(), "No space left on device");
}

// `--trace >(less)` left unread: the pipe fills, and a trace that waited
// for its reader would hold the board's exchange (a flash half-way) for ever.
TEST_F(TraceFixture, AReaderThatStopsReadingEndsTheTraceButNotTheExchange) {
    testing::AlarmGuard alarm(20);
    const std::string fifo = scratch / "unread";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end is opened without blocking and never read, so the FIFO fills. The alarm stops
    // the test if write_line blocks.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto trace = WireTrace::open(fifo);
    ASSERT_TRUE(trace) << trace.error();
    const std::string line(1000, 'x');
    // Two hundred 1000-byte lines. Each write_line must return, and the trace must end with the
    // full-pipe failure.
    for (int i = 0; i < 200; ++i)  // three times what a pipe holds
        (*trace)->write_line(line);
    EXPECT_EQ((*trace)->failure(), "le lecteur de la trace ne la lit plus (tube plein)");
    ::close(reader);
}

TEST_F(TraceFixture, ATraceThatCannotBeOpenedSaysWhy) {
    testing::AlarmGuard alarm(10);
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Three paths that cannot be opened: a file in a missing directory, a directory, and a FIFO
    // with no reader. The FIFO's "No such device or address" is the POSIX error for a non-blocking
    // write-only open of a FIFO that has no reader.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {scratch / "missing/trace.txt", "impossible d'ouvrir la trace " +
                                            (scratch / "missing/trace.txt") +
                                            " : No such file or directory"},
        {scratch.path(), "impossible d'ouvrir la trace " + scratch.path() + " : Is a directory"},
        // Nobody reads the pipe: refused at once rather than waiting for ever.
        {fifo, "impossible d'ouvrir la trace " + fifo + " : No such device or address"},
    };
    for (const auto& c : cases) {
        auto trace = WireTrace::open(c.path);
        ASSERT_FALSE(trace) << c.path;
        EXPECT_EQ(trace.error(), c.error);
    }
}

}  // namespace
}  // namespace tovexa::serial
