#include "common/removed_on_signal.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tovexa {
namespace {

// A signal handler can reach nothing but what lives at a fixed place: the
// path, written before the handler may read it, and whether it is to be
// removed. Nothing else in the program is kept this way.
char guarded_path[PATH_MAX];
std::atomic<bool> guard_taken{false};
volatile std::sig_atomic_t path_ready = 0;

extern "C" void remove_then_end(int signal) {
    // Only async-signal-safe calls: unlink, sigaction, raise.
    if (path_ready)
        ::unlink(guarded_path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs, the signal ends the process as soon
    // as it returns.
    ::raise(signal);
}

}  // namespace

RemovedOnSignal::RemovedOnSignal() {
    if (guard_taken.exchange(true))
        return;
    active_ = true;
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : SIGNALS)
        sigaddset(&ending, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &ending, &previous_mask_) == 0;
    struct sigaction action {};
    action.sa_handler = remove_then_end;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        ::sigaction(SIGNALS[i], nullptr, &previous_[i]);
        if (previous_[i].sa_handler != SIG_IGN)
            ::sigaction(SIGNALS[i], &action, nullptr);
    }
}

bool RemovedOnSignal::guard(const std::string& path) {
    if (!active_ || path.size() >= sizeof guarded_path)
        return false;
    std::memcpy(guarded_path, path.c_str(), path.size() + 1);
    path_ready = 1;
    // A signal held back since the guard was made is handled now.
    if (held_) {
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
        held_ = false;
    }
    return true;
}

RemovedOnSignal::~RemovedOnSignal() {
    if (!active_)
        return;
    path_ready = 0;
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (previous_[i].sa_handler != SIG_IGN)
            ::sigaction(SIGNALS[i], &previous_[i], nullptr);
    }
    // A signal still held back (the file was never made) now does what it
    // would have done.
    if (held_)
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    guard_taken.store(false);
}

}  // namespace tovexa
