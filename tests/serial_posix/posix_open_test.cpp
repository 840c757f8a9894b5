/*
 * Tests open_posix_port and open_link on pseudo-terminals. It checks the flags of the new
 * descriptor, the raw 8N1 settings, and the exact rate read back through the arbitrary-rate
 * interface. It also checks the open's error texts with their hints, the exclusive hold and the
 * flock, and that every failure and every close gives back both the descriptor and the hold.
 * Faults are injected by replacing members of a PosixSyscalls table. Descriptor leaks show up when
 * open_fds differs before and after. Where root could pass TIOCEXCL, the attempt runs in a child
 * without CAP_SYS_ADMIN through in_process_without_admin.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>

#include "kernel_rate.h"
#include "pseudo_terminal.h"
#include "serial/posix_port_device.h"
#include "serial/serial_link.h"

namespace tovexa::serial {
namespace {

using testing::in_process_without_admin;
using testing::open_fds;
using testing::PseudoTerminal;
using testing::TestFd;

// The device's text when flock fails; the tests add HELD_HERE after it because the lock is taken
// within this process.
const std::string kLockHeld = "Unable to acquire exclusive lock on serial port";

// Reads the first line of /proc/self/comm, the kernel's short name for the process; gives an empty
// string if it cannot be read.
std::string own_name() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The hint when another operation of this same process holds the port.
const std::string HELD_HERE =
    " — une autre opération de Tovexa utilise déjà le port ; attendez qu'elle se termine";

// The hint that names this test process as the one holding the port, as a
// child process sees it.
std::string held_by_parent() {
    // A process named "tests" with pid 4242 gives " — le port est déjà ouvert par tests (pid
    // 4242)".
    return " — le port est déjà ouvert par " + own_name() + " (pid " + std::to_string(::getpid()) +
           ")";
}

// O_NOCTTY keeps the slave from becoming the controlling terminal; returns -1 on failure, which
// callers check.
int open_plain(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// The device is destroyed on return, so the port is released before the next open.
std::string open_and_close(const std::string& path) {
    auto device = open_posix_port(path, BOARD_BAUD);
    return device ? "opened" : device.error();
}

// What a previous user of the port may have left behind; the open must undo
// every one. (A pty itself forces CS8 and clears PARENB, so those two cannot
// be planted here.)
void leave_cooked_settings(int fd) {
    // Every flag changed here is one the open-result test expects undone: the flags set here must
    // end cleared, IGNPAR cleared here must end set, and CLOCAL cleared here must end set.
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    t.c_iflag |= IXON | IXOFF | INPCK | ICRNL | ISTRIP;
    t.c_iflag &= ~IGNPAR;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag |= CSTOPB | CRTSCTS | PARODD;
    t.c_cflag &= ~CLOCAL;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
}

struct RateCase {
    const char* why;
    std::uint32_t baud;
};
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.why;
}

class OpenAtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(OpenAtRate, LeavesARawExclusive8N1PortAtExactlyTheRate) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // Opened first, so the exclusive hold does not shut it out.
    TestFd observer(open_plain(pty.slave_path()));
    ASSERT_GE(observer.get(), 0);
    leave_cooked_settings(observer.get());

    // The one descriptor that appears between the two snapshots is the device's own.
    const auto before = open_fds();
    auto device = open_posix_port(pty.slave_path(), GetParam().baud);
    ASSERT_TRUE(device) << device.error();

    std::vector<int> added;
    const auto after = open_fds();
    // set_difference needs both lists in ascending order.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    const int flags = testing::descriptor_flags(added[0]);
    EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
    EXPECT_NE(flags & O_CLOEXEC, 0) << "the port must not leak into spawned programs";
    EXPECT_NE(flags & O_NONBLOCK, 0)
        << "reads and writes wait in poll: a blocking write could outlast its time-out";

    const auto rate = testing::read_kernel_rate(observer.get());
    ASSERT_TRUE(rate.has_value());
    // BOTHER in both directions means the exact rate was stored rather than rounded to a speed
    // constant.
    EXPECT_TRUE(rate->arbitrary);
    EXPECT_EQ(rate->output, GetParam().baud);
    EXPECT_EQ(rate->input, GetParam().baud);

    termios t{};
    ASSERT_EQ(::tcgetattr(observer.get(), &t), 0);
    // Raw input: no flow control, parity check, CR/LF mapping, stripping, break handling or parity
    // marking.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK),
              0u);
    // IGNPAR must be set, so bytes with framing or parity errors are dropped.
    EXPECT_NE(t.c_iflag & IGNPAR, 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // VMIN 1 with VTIME 0 leaves all waiting to the device's own poll rather than the terminal's
    // read timer.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Each case is named by its rate, for example "250000".
INSTANTIATE_TEST_SUITE_P(
    Rates, OpenAtRate,
    ::testing::Values(RateCase{"the board's rate, which must not be rounded", BOARD_BAUD},
                      RateCase{"the bootloader's rate", ISP_BAUD},
                      RateCase{"a rate with no speed constant at all", 250'000}),
    [](const auto& info) { return std::to_string(info.param.baud); });

struct NameCase {
    const char* why;
    // Builds the port name from the slave path, so a case can name a missing node or one derived
    // from a real node.
    std::string (*name)(const std::string& slave);
    const char* description;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.why;
}

class OpenByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(OpenByName, FailsWithTheSystemTextInsideTheOpenMessage) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const std::string name = GetParam().name(pty.slave_path());
    auto link = open_link(posix_connector(), name, BOARD_BAUD);
    ASSERT_FALSE(link) << GetParam().why;
    // The open message wraps the system text as "ouverture <name> échouée: <text>".
    EXPECT_EQ(link.error(), "ouverture " + name + " échouée: " + GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Names, OpenByName,
                         ::testing::Values(NameCase{"no such port",
                                                    [](const std::string&) {
                                                        return std::string(
                                                            "/dev/tovexa-no-such-port");
                                                    },
                                                    "No such file or directory — le TOVEX a été "
                                                    "débranché ?"},
                                           NameCase{"a NUL would cut the name down to a real port",
                                                    [](const std::string& slave) {
                                                        // The name is the slave path followed by NUL and
                                                        // "x"; the expected Invalid argument shows it is
                                                        // refused rather than opening the slave it starts
                                                        // with.
                                                        return slave + std::string(1, '\0') + "x";
                                                    },
                                                    "Invalid argument"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Gives "?" when the node cannot be stat'ed or its group has no entry.
std::string group_of(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return "?";
    const group* entry = ::getgrgid(node.st_gid);
    return entry != nullptr ? entry->gr_name : "?";
}

// An ordinary group that no test user is in.
constexpr gid_t NOGROUP = 65534;

// What the user can do follows the system's text. The open is refused through
// the seam: tests may run as root, whom no permission stops.
struct HintCase {
    const char* why;
    int err;
    // Applied with chmod before the attempt; the group bits decide whether joining the group is
    // offered as the hint.
    mode_t mode;  // of the node at the attempt
    // When true, this process holds the port open on another descriptor during the attempt.
    bool held_here;
    // Builds the expected text from the node path, as the group hint names the node's current
    // group.
    std::string (*description)(const std::string& node);
    // The node's group, set where the tests run as root (whose ptys may
    // belong to the group root); the case needs root when it is root's.
    std::optional<gid_t> group = std::nullopt;
};
void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.why;
}

class OpenFailureHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(OpenFailureHint, FollowsTheSystemText) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(::chmod(pty.slave_path().c_str(), GetParam().mode), 0);
    // As root, the node is given the case's group. Without root, a case needing group root is
    // skipped, while any other group is left as it is and read back through group_of.
    if (const auto group = GetParam().group; group && ::geteuid() == 0)
        ASSERT_EQ(::chown(pty.slave_path().c_str(), static_cast<uid_t>(-1), *group), 0);
    else if (group == gid_t{0})
        GTEST_SKIP() << "giving the node to the group root needs root";
    // -1 when the case holds nothing.
    TestFd holder(GetParam().held_here ? open_plain(pty.slave_path()) : -1);
    PosixSyscalls sys = real_posix_syscalls();
    // Every attempt is refused with the case's errno, so the hint depends only on that errno and
    // on the node's mode, group and holders.
    sys.open_node = [err = GetParam().err](const std::string&, int, int*) { return err; };
    const Connector refusing{[sys](const std::string& port, std::uint32_t baud) {
                                 return open_posix_port(port, baud, sys);
                             },
                             &steady_clock()};

    auto link = open_link(refusing, pty.slave_path(), BOARD_BAUD);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "ouverture " + pty.slave_path() +
                                " échouée: " + GetParam().description(pty.slave_path()))
        << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailureHint,
    ::testing::Values(
        HintCase{"denied, where the node's group may read and write: join that group", EACCES, 0660,
                 false,
                 [](const std::string& node) {
                     // The hint names the node's group as it stands after the chown.
                     return "Permission denied — ajoutez votre compte au groupe " + group_of(node) +
                            " (tovexa doctor)";
                 },
                 NOGROUP},
        // Joining root's group would hand the account the whole machine.
        HintCase{"denied, where the node's group is root: never join it", EACCES, 0660, false,
                 [](const std::string&) {
                     // With group root, the hint must not suggest joining that group.
                     return std::string(
                         "Permission denied — votre compte n'a pas le droit "
                         "d'ouvrir ce port (tovexa doctor)");
                 },
                 gid_t{0}},
        HintCase{"denied, where joining the node's group would not help", EACCES, 0600, false,
                 [](const std::string&) {
                     // With mode 0600 the group has no rights, so joining it would not help and
                     // the general refusal text is given.
                     return std::string(
                         "Permission denied — votre compte n'a pas le droit "
                         "d'ouvrir ce port (tovexa doctor)");
                 }},
        HintCase{"busy, held by another operation of this program", EBUSY, 0620, true,
                 [](const std::string&) { return "Device or resource busy" + HELD_HERE; }},
        HintCase{"busy, with no holder in sight", EBUSY, 0620, false,
                 [](const std::string&) {
                     return std::string(
                         "Device or resource busy — un autre programme utilise "
                         "déjà le port (tovexa doctor)");
                 }},
        HintCase{"gone between the listing and the open", ENXIO, 0620, false,
                 [](const std::string&) {
                     return std::string("No such device or address — le TOVEX a été débranché ?");
                 }},
        HintCase{"its node removed with the adapter", ENOENT, 0620, false,
                 [](const std::string&) {
                     return std::string("No such file or directory — le TOVEX a été débranché ?");
                 }},
        HintCase{"its driver gone with the adapter", ENODEV, 0620, false,
                 [](const std::string&) {
                     return std::string("No such device — le TOVEX a été débranché ?");
                 }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// flock locks belong to the open file description, so the holder's lock blocks the device's own
// open even within this process.
TEST(OpenPosixPort, ALockHeldElsewhereFailsAndClosesTheDescriptor) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    TestFd holder(open_plain(pty.slave_path()));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);

    const auto before = open_fds();
    auto link = open_link(posix_connector(), pty.slave_path(), BOARD_BAUD);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "ouverture " + pty.slave_path() + " échouée: " + kLockHeld + HELD_HERE);
    // The snapshot must match, proving the descriptor opened before the lock attempt was closed.
    EXPECT_EQ(open_fds(), before);
}

// The kernel lets a process with CAP_SYS_ADMIN (root, as these tests run)
// through another's TIOCEXCL, so the attempt runs without it.
TEST(OpenPosixPort, AnExclusiveHoldElsewhereFailsAtTheFirstStepWithTheBusyText) {
    // The child inherits the holder's descriptor and has no CAP_SYS_ADMIN, so TIOCEXCL refuses its
    // open.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    TestFd holder(open_plain(pty.slave_path()));
    ASSERT_EQ(::ioctl(holder.get(), TIOCEXCL), 0);

    // The child shares the holder's descriptor but does not name itself.
    EXPECT_THAT(in_process_without_admin([&] { return open_and_close(pty.slave_path()); }),
                ::testing::StartsWith("Device or resource busy" + held_by_parent()));
}

TEST(OpenPosixPort, TheSecondOpenSucceedsOnceTheFirstDeviceIsGone) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // The first device keeps the port exclusive and locked until it is reset.
    auto first = open_posix_port(pty.slave_path(), BOARD_BAUD);
    ASSERT_TRUE(first) << first.error();

    // Root gets past the exclusive hold and meets the lock; others meet the hold.
    EXPECT_THAT(open_and_close(pty.slave_path()),
                ::testing::AnyOf(kLockHeld + HELD_HERE, "Device or resource busy" + HELD_HERE));
    // Destroying the first device releases both the hold and the lock, so the next open succeeds.
    first->reset();
    EXPECT_EQ(open_and_close(pty.slave_path()), "opened");
}

// Failures after the first step, and the close of an open device, must give
// back both the descriptor and the exclusive hold: a pty keeps its exclusive
// flag after the last close while the master stays open.
struct ReleaseCase {
    const char* why;
    // When true, the holder takes the flock, so the open fails after the exclusive hold is already
    // set.
    bool lock_elsewhere;
    // Changes the syscall table before the open; null leaves it real.
    void (*sabotage)(PosixSyscalls& sys);
    std::string error;  // empty: the open succeeds and the device is then destroyed
};
void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.why;
}

class GivesThePortBack : public ::testing::TestWithParam<ReleaseCase> {};

// The final open runs in a child without CAP_SYS_ADMIN, so it succeeds only if the exclusive flag
// was really cleared.
TEST_P(GivesThePortBack, AfterFailureOrClose) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    auto holder = std::make_unique<TestFd>(open_plain(pty.slave_path()));
    if (GetParam().lock_elsewhere) {
        ASSERT_EQ(::flock(holder->get(), LOCK_EX | LOCK_NB), 0);
    }
    PosixSyscalls sys = real_posix_syscalls();
    if (GetParam().sabotage != nullptr)
        GetParam().sabotage(sys);

    const auto before = open_fds();
    {
        auto device = open_posix_port(pty.slave_path(), BOARD_BAUD, sys);
        if (GetParam().error.empty()) {
            ASSERT_TRUE(device) << device.error();
        } else {
            ASSERT_FALSE(device) << GetParam().why;
            EXPECT_EQ(device.error(), GetParam().error);
        }
    }
    EXPECT_EQ(open_fds(), before) << GetParam().why;

    // Closing the holder also drops its flock; the master stays open, so a leftover exclusive flag
    // would still refuse the child.
    holder.reset();
    EXPECT_EQ(in_process_without_admin([&] { return open_and_close(pty.slave_path()); }), "opened")
        << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivesThePortBack,
    ::testing::Values(ReleaseCase{"a device that opened and was destroyed", false, nullptr, ""},
                      ReleaseCase{"the lock held elsewhere", true, nullptr, kLockHeld + HELD_HERE},
                      ReleaseCase{"settings that read back differently", false,
                                  [](PosixSyscalls& sys) {
                                      // The counter lives in a shared_ptr, so every copy of the
                                      // function object counts the same calls. The first call
                                      // reads the settings to change, and the second reads them
                                      // back.
                                      sys.get_settings = [real = sys.get_settings,
                                                          calls = std::make_shared<int>(0)](
                                                             int fd, termios* t) {
                                          const int err = real(fd, t);
                                          if (++*calls == 2)
                                              t->c_iflag |= IXON;  // the read-back
                                          return err;
                                      };
                                  },
                                  "Settings did not apply correctly"},
                      ReleaseCase{"a rate the port refuses", false,
                                  [](PosixSyscalls& sys) {
                                      // Refusing the rate fails the open after the exclusive hold,
                                      // with EINVAL's text.
                                      sys.set_rate = [](int, std::uint32_t) { return EINVAL; };
                                  },
                                  "Invalid argument"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::serial
