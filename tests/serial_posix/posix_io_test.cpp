/*
 * Tests a SerialLink opened on a pseudo-terminal's slave through the POSIX port device. The tests
 * cover raw bytes in both directions, read and write time-outs, the input drain, errors after
 * hang-up, ReplyReader's line splitting on a real descriptor, waits interrupted by signals, and
 * the modem-line requests. The PtyLink fixture opens a second descriptor on the slave before
 * open_link takes its exclusive hold, then shortens the link's time-out. The other fixtures derive
 * from PtyLink and build their connector from a PosixSyscalls table in which single calls are
 * replaced, to record or fail the modem-line ioctl that a pty refuses.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "pseudo_terminal.h"
#include "scratch_dir.h"
#include "serial/posix_port_device.h"
#include "serial/reply_reader.h"
#include "serial/serial_link.h"

namespace tovexa::serial {
namespace {

using testing::PseudoTerminal;
using testing::TestFd;
using RealTime = std::chrono::steady_clock;

// Set on every PtyLink link after opening, so a silent read ends after 100 ms rather than after
// the default time-out.
constexpr Duration kShortTimeout = 100ms;

// The lambda holds its own copy of sys, so the Connector keeps working after the caller's table is
// gone; every other call in the table stays as given.
Connector connector_with(PosixSyscalls sys) {
    return Connector{[sys](const std::string& port, std::uint32_t baud) {
                         return open_posix_port(port, baud, sys);
                     },
                     &steady_clock()};
}

struct PtyLink : ::testing::Test {
    PseudoTerminal pty;
    // A second descriptor on the port, opened before the exclusive hold.
    std::unique_ptr<TestFd> other;
    // Empty until open_link succeeds, since a SerialLink exists only as the result of a successful
    // open.
    std::optional<SerialLink> link;

    // The order matters: other must be opened before open_link, because the exclusive hold the
    // open takes would refuse it afterwards.
    void open_with(const Connector& connector) {
        ASSERT_TRUE(pty.ok());
        other = std::make_unique<TestFd>(
            ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_GE(other->get(), 0);
        auto opened = open_link(connector, pty.slave_path(), BOARD_BAUD);
        ASSERT_TRUE(opened) << opened.error();
        link.emplace(std::move(*opened));
        link->set_timeout(kShortTimeout);
    }
    void SetUp() override { open_with(posix_connector()); }

    // Stops at the first error or silent read and marks it with "!": asking for 6 bytes after 5
    // were sent gives those 5 followed by "!silence".
    std::string read_bytes(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            auto byte = link->read_byte();
            if (!byte)
                return out + "!" + byte.error();
            // A successful read that holds no byte means the time-out passed with nothing
            // received.
            if (!*byte)
                return out + "!silence";
            out.push_back(static_cast<char>(**byte));
        }
        return out;
    }

    // Fills the port's output queue from the other descriptor, so that the
    // device under test finds no room for a single byte.
    // The kernel moves queued bytes on to the master's side in the
    // background, so room can reappear just after a write was refused.
    void fill_output_queue() {
        const std::string block(4096, 'f');
        // Writes until the kernel refuses, then waits up to 50 ms for room. The queue counts as
        // full only when no room appears in that time; otherwise it is filled again.
        for (;;) {
            while (::write(other->get(), block.data(), block.size()) > 0) {
            }
            // The inner loop ends on a refused or zero-length write, and only EAGAIN, meaning the
            // queue is full, is accepted here.
            ASSERT_EQ(errno, EAGAIN);
            pollfd room{other->get(), POLLOUT, 0};
            if (::poll(&room, 1, 50) == 0)
                return;
        }
    }
};

TEST_F(PtyLink, BytesFromTheFarEndArriveUntranslatedAndAreNotEchoed) {
    // CR would become LF, 0x03 would be taken as a signal key, and every
    // byte echoed back, if the port were left cooked.
    const std::string sent("\r\n\x03\x00\xff", 5);
    pty.send(sent);
    // Asking for one byte more than was sent shows that nothing was added, and that the read then
    // ends in silence rather than an error.
    EXPECT_EQ(read_bytes(6), sent + "!silence");
    // Nothing must come back to the master within 50 ms, which would happen if the port echoed.
    EXPECT_EQ(pty.receive(1, 50), "");
}

TEST_F(PtyLink, WrittenBytesLeaveUntranslated) {
    const std::string sent("a\nb\r\x00", 5);
    ASSERT_TRUE(link->write_all(sent));
    // One extra byte is allowed for, so an added CR would make the string differ instead of being
    // cut off.
    EXPECT_EQ(pty.receive(sent.size() + 1, 100), sent);  // ONLCR would add a CR
}

TEST_F(PtyLink, SilenceGivesNoByteAndNoErrorAfterTheTimeout) {
    const auto start = RealTime::now();
    auto byte = link->read_byte();
    const auto elapsed = RealTime::now() - start;
    ASSERT_TRUE(byte) << byte.error();
    EXPECT_FALSE(byte->has_value());
    // The wait must last at least the whole time-out and end well before a second.
    EXPECT_GE(elapsed, kShortTimeout);
    EXPECT_LT(elapsed, 1s);
}

TEST_F(PtyLink, DrainOnAnIdlePortTakesAboutFiftyMillisecondsAndRestoresTheTimeout) {
    const auto start = RealTime::now();
    // The drain's idle wait is about 50 ms, hence the 40 to 500 ms window.
    drain_input(*link);
    const auto elapsed = RealTime::now() - start;
    EXPECT_GE(elapsed, 40ms);
    EXPECT_LE(elapsed, 500ms);
    // The drain leaves the link at DEFAULT_TIMEOUT, not at the kShortTimeout the fixture set.
    EXPECT_EQ(link->timeout(), DEFAULT_TIMEOUT);
}

TEST_F(PtyLink, DrainThrowsAwayWhatHasArrived) {
    pty.send(std::string(600, 'x'));
    // The 20 ms receive on the master serves only as a pause, so the 600 bytes reach the slave
    // before the drain.
    pty.receive(1, 20);  // let the pty hand the bytes over
    drain_input(*link);
    // The drain restored DEFAULT_TIMEOUT, so the short time-out is set again to keep the silent
    // read brief.
    link->set_timeout(kShortTimeout);
    EXPECT_EQ(read_bytes(1), "!silence");
}

// The far end reads nothing: the kernel's queues fill and a write that
// waited for them would block past its time-out.
TEST_F(PtyLink, AWriteLargerThanTheRoomLeftEndsWithinItsTimeout) {
    const ::tovexa::testing::AlarmGuard guard(10);
    // 1 << 20 = 1,048,576 bytes, far more than the pty queues take while the master reads nothing.
    const std::string block(1 << 20, 'w');
    const auto start = RealTime::now();
    auto status = link->write_all(block);
    const auto elapsed = RealTime::now() - start;
    ASSERT_FALSE(status);
    // This is the system text for ETIMEDOUT; the elapsed bound checks that the write did not block
    // past its time-out.
    EXPECT_EQ(status.error(), "Operation timed out");
    EXPECT_LT(elapsed, kShortTimeout + 500ms);
}

TEST_F(PtyLink, AWriteWithNoRoomTimesOut) {
    fill_output_queue();
    auto status = link->write_all("x");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Operation timed out");
}

// Closing the master hangs the slave up as unplugging the TOVEX hangs up its
// port: writes and line changes then fail with EIO.
struct VanishedCase {
    // Printed through PrintTo, so a failing case names its cause rather than showing raw bytes.
    const char* why;
    // Runs one operation on the hung-up link and returns its Status.
    Status (*act)(SerialLink& link);
};
void PrintTo(const VanishedCase& c, std::ostream* os) {
    *os << c.why;
}

class VanishedPort : public PtyLink, public ::testing::WithParamInterface<VanishedCase> {};

TEST_P(VanishedPort, SaysTheTovexMayHaveBeenUnplugged) {
    pty.close_master();
    const Status status = GetParam().act(*link);
    ASSERT_FALSE(status) << GetParam().why;
    // Every case must give the EIO text followed by the unplugged hint.
    EXPECT_EQ(status.error(), "Input/output error — le TOVEX a été débranché ?") << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VanishedPort,
    ::testing::Values(VanishedCase{"a request written to the board",
                                   [](SerialLink& link) { return link.write_all("x"); }},
                      VanishedCase{"the restart sequence's first line change",
                                   [](SerialLink& link) { return reset_to_application(link); }},
                      // A hung-up port reads as end of data at once, which
                      // would pass for a board that stays silent.
                      VanishedCase{"a reply awaited from the board",
                                   [](SerialLink& link) -> Status {
                                       // A byte or silence both count as success here, so only a
                                       // reported error passes the test.
                                       auto byte = link.read_byte();
                                       if (!byte)
                                           return std::move(byte).take_error();
                                       return {};
                                   }},
                      VanishedCase{"a chunk read by the drain's reads",
                                   [](SerialLink& link) -> Status {
                                       // A buffer the size of one drain chunk, so read_some is
                                       // called as the drain calls it.
                                       std::array<std::uint8_t, DRAIN_CHUNK> chunk{};
                                       auto count = link.read_some(chunk);
                                       if (!count)
                                           return std::move(count).take_error();
                                       return {};
                                   }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The real device under the line reader; the full table of line cases runs
// against the scripted device.
struct LineCase {
    const char* why;
    std::string input;
    // The lines expected before silence; the test then reads one more line and expects the
    // time-out.
    std::vector<std::string> lines;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.why;
}

class RealPortLines : public PtyLink, public ::testing::WithParamInterface<LineCase> {};

TEST_P(RealPortLines, SplitAsTheBootloaderTerminates) {
    pty.send(GetParam().input);
    ReplyReader reader(*link);
    std::vector<std::string> lines;
    // Runs size + 1 times: with {"0", "1"} expected, the third read must give the ISP time-out
    // text.
    for (std::size_t i = 0; i <= GetParam().lines.size(); ++i) {
        auto line = reader.read_line();
        lines.push_back(line ? *line : "!" + line.error());
    }
    auto expected = GetParam().lines;
    // Appended once, since every case ends by timing out on the line after its last one.
    expected.push_back("!timeout ISP: aucune réponse");
    EXPECT_EQ(lines, expected) << GetParam().why;
}

// The lone-CR case needs the silence after the CR to end the line; the digit cases show that a
// byte after CR starts a new line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealPortLines,
    ::testing::Values(LineCase{"CR LF", "OK\r\n", {"OK"}},
                      LineCase{"a lone CR with silence after it", "J\r", {"J"}},
                      LineCase{"a digit after CR begins the next line", "0\r1\r\n", {"0", "1"}},
                      LineCase{"two digits after CR", "0\r12\r\n", {"0", "12"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A signal during a wait must neither fail the operation nor end the wait.
class InterruptingTimer {
public:
    // Without SA_RESTART the waits get EINTR every 5 ms, about 20 times within the 100 ms
    // time-out.
    InterruptingTimer() {
        struct sigaction action {};
        // An empty handler is needed because the default action of SIGALRM ends the process.
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: poll sees EINTR
        ::sigaction(SIGALRM, &action, &previous_);
        // Both the first expiry and the interval are 5000 microseconds.
        const itimerval every_5ms{{0, 5000}, {0, 5000}};
        ::setitimer(ITIMER_REAL, &every_5ms, nullptr);
    }
    // The timer is stopped before the old handler comes back, so a late SIGALRM cannot reach the
    // default action and end the process.
    ~InterruptingTimer() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &previous_, nullptr);
    }
    // Copying would stop the timer and restore the handler twice.
    InterruptingTimer(const InterruptingTimer&) = delete;
    InterruptingTimer& operator=(const InterruptingTimer&) = delete;

private:
    struct sigaction previous_ {};
};

TEST_F(PtyLink, SignalsDuringAReadWaitAreRetried) {
    std::optional<std::string> got;
    {
        InterruptingTimer timer;
        // The read runs inside the block, so the timer is gone before the result is checked.
        got = read_bytes(1);
    }
    // Silence, not an "Interrupted system call" error, shows that EINTR was retried until the
    // time-out ended.
    EXPECT_EQ(*got, "!silence");
}

TEST_F(PtyLink, SignalsDuringAWriteWaitAreRetried) {
    fill_output_queue();
    Status status;
    {
        InterruptingTimer timer;
        // The write waits for room in a full queue while signals keep arriving, so it must still
        // end with the time-out.
        status = link->write_all("x");
    }
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Operation timed out");
}

// Pseudo-terminals refuse the modem-line requests, so they are recorded here.
struct ModemCall {
    unsigned long request = 0;
    int bits = 0;
    // True when the descriptor refers to the same device as the slave path, compared by st_rdev.
    bool on_the_port = false;
};

struct ModemCase {
    const char* why;
    ModemLine line;
    bool asserted;
    unsigned long request;
    int bits;
};
void PrintTo(const ModemCase& c, std::ostream* os) {
    *os << c.why;
}

class ModemLines : public PtyLink, public ::testing::WithParamInterface<ModemCase> {
protected:
    // Replaces only modem_ioctl with a recorder that reports success; every other call stays real.
    void SetUp() override {
        PosixSyscalls sys = real_posix_syscalls();
        sys.modem_ioctl = [this](int fd, unsigned long request, int* bits) {
            struct stat port {};
            struct stat given {};
            const bool same = ::stat(pty.slave_path().c_str(), &port) == 0 &&
                              ::fstat(fd, &given) == 0 && port.st_rdev == given.st_rdev;
            calls.push_back(ModemCall{request, *bits, same});
            return 0;
        };
        open_with(connector_with(sys));
    }
    std::vector<ModemCall> calls;
};

TEST_P(ModemLines, AskTheSystemToSetOrClearTheRightBit) {
    const auto& c = GetParam();
    ASSERT_TRUE(c.line == ModemLine::Dtr ? link->set_dtr(c.asserted) : link->set_rts(c.asserted));
    // Exactly one call: the open itself made no modem-line request, and the set made one.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, c.request) << c.why;
    EXPECT_EQ(calls[0].bits, c.bits) << c.why;
    EXPECT_TRUE(calls[0].on_the_port);
}

// TIOCMBIS sets the given bits and TIOCMBIC clears them; each case names one line and one
// direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemLines,
    ::testing::Values(
        ModemCase{"DTR asserted holds the microcontroller in reset", ModemLine::Dtr, true, TIOCMBIS,
                  TIOCM_DTR},
        ModemCase{"DTR released lets it run", ModemLine::Dtr, false, TIOCMBIC, TIOCM_DTR},
        ModemCase{"RTS asserted selects the bootloader", ModemLine::Rts, true, TIOCMBIS, TIOCM_RTS},
        ModemCase{"RTS released selects the application", ModemLine::Rts, false, TIOCMBIC,
                  TIOCM_RTS}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ModemFailureCase {
    const char* why;
    // When true, the real ioctl runs and the pty refuses it; when false, the replacement returns
    // err.
    bool real_system;
    int err;  // given by the recorded stand-in
    const char* text;
};
void PrintTo(const ModemFailureCase& c, std::ostream* os) {
    *os << c.why;
}

class ModemLineFailure : public PtyLink, public ::testing::WithParamInterface<ModemFailureCase> {
protected:
    // The replacement returns the error number itself, with 0 meaning success, as the recorder in
    // ModemLines does.
    void SetUp() override {
        PosixSyscalls sys = real_posix_syscalls();
        if (!GetParam().real_system) {
            sys.modem_ioctl = [err = GetParam().err](int, unsigned long, int*) { return err; };
        }
        open_with(connector_with(sys));
    }
};

TEST_P(ModemLineFailure, GivesTheSystemText) {
    // reset_to_bootloader changes a modem line, so it fails and passes the system text through.
    auto status = reset_to_bootloader(*link);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), GetParam().text) << GetParam().why;
}

// ENOTTY on a pty gives its plain text; EIO gets the unplugged hint.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemLineFailure,
    ::testing::Values(ModemFailureCase{"the kernel's own refusal on a pty", true, 0,
                                       "Inappropriate ioctl for device"},
                      ModemFailureCase{"a port that went away", false, EIO,
                                       "Input/output error — le TOVEX a été débranché ?"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::serial
