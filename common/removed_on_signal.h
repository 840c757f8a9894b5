#pragma once
// A file being written that must not outlive the process: Ctrl-C, a closed
// terminal or a `kill` during the write would otherwise leave it behind,
// where no later run removes it.

#include <signal.h>

#include <csignal>
#include <iterator>
#include <string>

namespace tovexa {

// Made before the file is created, and told its path once it is: meanwhile
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back on this thread, so that
// none can end the process between the file's creation and its guard. Then,
// while the guard lives, such a signal (one held back included) first
// removes the file, then ends the process as it would have ended it. A
// signal the process ignores (started under nohup, say) stays ignored, and
// the handlers it replaced come back when the guard goes. One file at a
// time for the whole process: while another is guarded, a guard does
// nothing.
class RemovedOnSignal {
public:
    RemovedOnSignal();
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    // The file now exists at `path`; false when it cannot be guarded (a path
    // too long to keep, or another guard holds a file).
    bool guard(const std::string& path);

private:
    static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous_[std::size(SIGNALS)] = {};
    sigset_t previous_mask_{};
    bool active_ = false;
    bool held_ = false;
};

}  // namespace tovexa
