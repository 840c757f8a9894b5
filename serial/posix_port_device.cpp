#include "serial/posix_port_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <utility>

#include "serial/port_hints.h"
#include "serial/posix_baud.h"

namespace tovexa::serial {
namespace {

const char* const LOCK_HELD = "Unable to acquire exclusive lock on serial port";
const char* const SETTINGS_MISMATCH = "Settings did not apply correctly";
// Not strerror(ETIMEDOUT): Linux words that one "Connection timed out".
const char* const WRITE_TIMED_OUT = "Operation timed out";
constexpr int TIMED_OUT = -1;

// Owns the descriptor from the first step of opening on, so that every
// failure path and the final close give up the exclusive hold the same way.
class PortHandle {
public:
    explicit PortHandle(int fd) : fd_(fd) {}
    ~PortHandle() {
        if (fd_ < 0)
            return;
        ::ioctl(fd_, TIOCNXCL);  // a failure leaves nothing to undo
        ::close(fd_);            // also drops the advisory lock
    }
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;
    PortHandle(PortHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    PortHandle& operator=(PortHandle&&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

using SteadyTime = std::chrono::steady_clock::time_point;

int poll_milliseconds(SteadyTime deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

struct Readiness {
    int err = 0;  // TIMED_OUT, or an errno value; 0 when the port is ready
    short events = 0;
};

// Once the port is ready for `events`, or has hung up or failed, which
// `events` then tells.
Readiness wait_until(int fd, short events, SteadyTime deadline) {
    for (;;) {
        pollfd request{fd, events, 0};
        const int ready = ::poll(&request, 1, poll_milliseconds(deadline));
        if (ready > 0)
            return {(request.revents & POLLNVAL) ? EBADF : 0, request.revents};
        if (ready == 0)
            return {TIMED_OUT, 0};
        if (errno != EINTR)
            return {errno, 0};
    }
}

class PosixPortDevice final : public PortDevice {
public:
    PosixPortDevice(std::string port, PortHandle handle, PosixSyscalls syscalls)
        : port_(std::move(port)), handle_(std::move(handle)), syscalls_(std::move(syscalls)) {}
    PosixPortDevice(const PosixPortDevice&) = delete;
    PosixPortDevice& operator=(const PosixPortDevice&) = delete;

    Result<std::size_t> read_some(std::span<std::uint8_t> buffer, Duration timeout) override {
        if (buffer.empty())
            return std::size_t{0};
        const SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const Readiness ready = wait_until(handle_.get(), POLLIN, deadline);
            if (ready.err == TIMED_OUT)
                return std::size_t{0};
            if (ready.err != 0)
                return fail(port_failure_text(ready.err, port_));
            const ssize_t count = ::read(handle_.get(), buffer.data(), buffer.size());
            if (count > 0)
                return static_cast<std::size_t>(count);
            // A raw terminal gives no end of data while it is there: nothing
            // to read from a port that said it was readable, or a hang-up,
            // is the adapter pulled out, which would otherwise read as a
            // board that stays silent.
            if (count == 0 || (ready.events & POLLHUP))
                return fail(port_failure_text(EIO, port_));
            if (errno != EINTR && errno != EAGAIN)
                return fail(port_failure_text(errno, port_));
        }
    }

    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes, Duration timeout) override {
        if (bytes.empty())
            return std::size_t{0};
        const SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const Readiness ready = wait_until(handle_.get(), POLLOUT, deadline);
            if (ready.err == TIMED_OUT)
                return fail(WRITE_TIMED_OUT);
            if (ready.err != 0)
                return fail(port_failure_text(ready.err, port_));
            const ssize_t count = ::write(handle_.get(), bytes.data(), bytes.size());
            if (count > 0)
                return static_cast<std::size_t>(count);
            if (count < 0 && errno != EINTR && errno != EAGAIN)
                return fail(port_failure_text(errno, port_));
        }
    }

    Status set_modem_line(ModemLine line, bool asserted) override {
        int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
        const unsigned long request = asserted ? TIOCMBIS : TIOCMBIC;
        if (const int err = syscalls_.modem_ioctl(handle_.get(), request, &bits); err != 0) {
            return fail(port_failure_text(err, port_));
        }
        return {};
    }

private:
    std::string port_;
    PortHandle handle_;
    PosixSyscalls syscalls_;
};

bool same_flags(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
}

// Raw mode with the receiver on and the modem status lines ignored.
Status apply_raw_mode(int fd, const std::string& port, const PosixSyscalls& sys) {
    termios applied{};
    if (const int err = sys.get_settings(fd, &applied); err != 0)
        return fail(port_failure_text(err, port));
    applied.c_cflag |= CREAD | CLOCAL;
    ::cfmakeraw(&applied);
    if (::tcsetattr(fd, TCSANOW, &applied) == -1)
        return fail(port_failure_text(errno, port));

    termios actual{};
    if (const int err = sys.get_settings(fd, &actual); err != 0)
        return fail(port_failure_text(err, port));
    if (!same_flags(applied, actual))
        return fail(SETTINGS_MISMATCH);
    return {};
}

// 8N1 without flow control, then the exact rate, which the last tcsetattr
// would otherwise overwrite.
Status apply_line_format(int fd, std::uint32_t baud, const std::string& port,
                         const PosixSyscalls& sys) {
    termios settings{};
    if (const int err = sys.get_settings(fd, &settings); err != 0)
        return fail(port_failure_text(err, port));
    settings.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS | CSIZE);
    settings.c_cflag |= CS8;
    settings.c_iflag &= ~(INPCK | IXON | IXOFF);
    settings.c_iflag |= IGNPAR;
    if (::tcsetattr(fd, TCSANOW, &settings) == -1)
        return fail(port_failure_text(errno, port));
    if (const int err = sys.set_rate(fd, baud); err != 0)
        return fail(port_failure_text(err, port));
    return {};
}

}  // namespace

PosixSyscalls real_posix_syscalls() {
    return PosixSyscalls{
        [](const std::string& path, int flags, int* fd) {
            *fd = ::open(path.c_str(), flags);
            return *fd == -1 ? errno : 0;
        },
        [](int fd, unsigned long request, int* bits) {
            return ::ioctl(fd, request, bits) == -1 ? errno : 0;
        },
        [](int fd, termios* settings) { return ::tcgetattr(fd, settings) == -1 ? errno : 0; },
        [](int fd, std::uint32_t baud) { return set_custom_baud(fd, baud); },
    };
}

Result<std::unique_ptr<PortDevice>> open_posix_port(const std::string& port, std::uint32_t baud) {
    return open_posix_port(port, baud, real_posix_syscalls());
}

Result<std::unique_ptr<PortDevice>> open_posix_port(const std::string& port, std::uint32_t baud,
                                                    PosixSyscalls syscalls) {
    // c_str() would silently cut the name at the NUL and open another port.
    if (port.find('\0') != std::string::npos)
        return fail(port_failure_text(EINVAL, port));
    int fd = -1;
    if (const int err = syscalls.open_node(port, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, &fd);
        err != 0)
        return fail(port_failure_text(err, port));
    PortHandle handle(fd);

    if (::ioctl(fd, TIOCEXCL) == -1)
        return fail(port_failure_text(errno, port));
    if (::flock(fd, LOCK_EX | LOCK_NB) == -1) {
        const int err = errno;
        return fail(err == EWOULDBLOCK ? with_holder_hint(LOCK_HELD, port)
                                       : port_failure_text(err, port));
    }
    if (auto s = apply_raw_mode(fd, port, syscalls); !s)
        return std::move(s).take_error();
    if (::tcflush(fd, TCIOFLUSH) == -1)
        return fail(port_failure_text(errno, port));
    // The descriptor stays non-blocking: every read and write waits in
    // poll, bounded by its time-out, and a write then takes only what the
    // port has room for instead of blocking until all of it has gone.
    if (auto s = apply_line_format(fd, baud, port, syscalls); !s)
        return std::move(s).take_error();

    return std::unique_ptr<PortDevice>(
        std::make_unique<PosixPortDevice>(port, std::move(handle), std::move(syscalls)));
}

Connector posix_connector() {
    return Connector{
        [](const std::string& port, std::uint32_t baud) { return open_posix_port(port, baud); },
        &steady_clock()};
}

}  // namespace tovexa::serial
