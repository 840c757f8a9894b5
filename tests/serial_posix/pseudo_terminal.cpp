/*
 * Gives tests a pseudo-terminal: the test drives the master end and the code under test opens the
 * slave path. Two helpers inspect this process's descriptors through /proc, and a third runs a
 * callback in a forked child that has cleared CAP_SYS_ADMIN from its effective set. PseudoTerminal
 * holds the master descriptor from construction until destruction or close_master, and send and
 * receive use that descriptor directly, so they only work while ok() holds. The child's answer
 * comes back over a pipe, which the parent reads to end of file before it reaps the child.
 */
#include "pseudo_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tovexa::testing {

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY stops the master from becoming this process's controlling terminal. O_CLOEXEC keeps
    // it out of any program the test later execs.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure the constructor returns with slave_path_ empty, so ok() reports false.
    // master_ may still hold a descriptor, and the destructor closes it. Both grantpt and unlockpt
    // must succeed before the slave can be opened.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    char name[128] = {};
    // ptsname_r writes into this buffer. If it fails, for instance because the name does not fit,
    // slave_path_ stays empty.
    if (::ptsname_r(master_, name, sizeof name) == 0)
        slave_path_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0)
        ::close(master_);
}

void PseudoTerminal::close_master() {
    if (master_ >= 0)
        ::close(master_);
    // Setting -1 keeps the destructor or a second call from closing the number again after another
    // open may have reused it.
    master_ = -1;
}

void PseudoTerminal::send(std::string_view bytes) const {
    while (!bytes.empty()) {
        // write may take only part of the view, so the loop drops the written prefix and retries
        // the rest. A zero or negative return stops the loop silently, and the caller only sees
        // the short send through what the slave side receives.
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Returns fewer than count bytes when poll times out or fails, or when read gives 0 or an error.
// The wait_ms limit restarts before each chunk, so bytes that trickle in keep the loop going.
std::string PseudoTerminal::receive(std::size_t count, int wait_ms) const {
    std::string out;
    while (out.size() < count) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0)
            break;
        char chunk[256];
        // Each read is capped at the bytes still wanted, so nothing past count is taken from the
        // master. For count 300 it reads up to 256, then at most 44.
        const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - out.size()));
        if (n <= 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

TestFd::~TestFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::set<int> open_fds() {
    std::set<int> fds;
    // If /proc/self/fd cannot be opened, the result is an empty set.
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return fds;
    // The directory stream has its own descriptor, which appears in the listing. It is left out so
    // that the set holds only the caller's descriptors.
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.insert(fd);
    }
    ::closedir(dir);
    return fds;
}

int descriptor_flags(int fd) {
    // Reads whitespace-separated tokens until it finds the "flags:" key, then parses the next
    // token as octal; for example, the text 02 gives 2.
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string octal;
            info >> octal;
            return static_cast<int>(std::stol(octal, nullptr, 8));
        }
    }
    // Returns -1 when the fdinfo file is missing, as it is for a closed descriptor, or when it has
    // no flags line.
    return -1;
}

namespace {

std::string drop_admin_capability() {
    // The version 3 header pairs with two data structs that cover 64 capability bits. Pid 0 means
    // the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return std::strerror(errno);
    // Selects the 32-bit word and the bit within it for CAP_SYS_ADMIN, and clears only the
    // effective mask; the permitted and inheritable masks are left as they are.
    data[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
    if (::syscall(SYS_capset, &header, data) != 0)
        return std::strerror(errno);
    // An empty string means success. The caller treats any text as the error.
    return {};
}

}  // namespace

std::string in_process_without_admin(const std::function<std::string()>& attempt) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    // Child side. It clears the capability first, so attempt runs without it.
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string result = drop_admin_capability();
        // A capset failure comes back with a "capset failed: " prefix, in place of attempt's own
        // result.
        result = result.empty() ? attempt() : "capset failed: " + result;
        ssize_t ignored = ::write(pipe_fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);  // no atexit work: gtest and the sanitizers belong to the parent
    }
    ::close(pipe_fds[1]);
    // The parent has already closed its write end. Without that, read would never see end of file,
    // because the parent's copy would keep the pipe open.
    std::string result;
    char chunk[256];
    ssize_t n = 0;
    // Reads until end of file, which arrives once the child has written and exited.
    while ((n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    ::close(pipe_fds[0]);
    // Reaps the child. Its exit status is not examined.
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

}  // namespace tovexa::testing
