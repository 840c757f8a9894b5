#pragma once
// Pseudo-terminals stand in for a serial port: the device under test opens
// the slave path, the test plays the far end on the master.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tovexa::testing {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && !slave_path_.empty(); }
    const std::string& slave_path() const { return slave_path_; }

    // Hangs the slave side up, as unplugging an adapter does to its port.
    void close_master();

    void send(std::string_view bytes) const;
    // What the slave side wrote, collected for at most `wait_ms`.
    std::string receive(std::size_t count, int wait_ms = 1000) const;

private:
    int master_ = -1;
    std::string slave_path_;
};

// A descriptor owned by the test, closed on scope exit.
class TestFd {
public:
    explicit TestFd(int fd) : fd_(fd) {}
    ~TestFd();
    TestFd(const TestFd&) = delete;
    TestFd& operator=(const TestFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::set<int> open_fds();
// The open-file flags the kernel reports for one of this process's descriptors.
int descriptor_flags(int fd);

// Runs `attempt` in a child process without CAP_SYS_ADMIN, with which the
// kernel lets root through another descriptor's TIOCEXCL hold; gives what
// `attempt` returned.
std::string in_process_without_admin(const std::function<std::string()>& attempt);

}  // namespace tovexa::testing
