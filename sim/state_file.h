#pragma once
// The file that keeps a simulated board between runs. While the board's port
// is open the file is held with an exclusive flock, as a real port is, so
// that another process cannot open the same board meanwhile. Every change
// replaces it whole (a temporary file in the same folder, fsync, rename), so
// that a crash leaves the old state or the new one, never half of one. A
// path that is a symbolic link names its target: that is what is replaced.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/unique_fd.h"

namespace tovexa::sim {

// What a port held by another process says, as the real port's open does.
inline constexpr const char* LOCK_HELD_TEXT = "Unable to acquire exclusive lock on serial port";
// Far above a real state (the flash, about 70 kB, and the sounds' data in
// hexadecimal, at most twice the board's 8 MB): anything larger is not one.
inline constexpr std::size_t MAX_STATE_BYTES = std::size_t{64} << 20;

class StateFile {
public:
    explicit StateFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    bool locked() const { return locked_.get() >= 0; }

    // Locks the file and gives what it holds, at most MAX_STATE_BYTES + 1
    // bytes; a missing file is first created holding `fresh`. Fails with
    // LOCK_HELD_TEXT while another open file holds the lock.
    Result<std::string> lock_and_read(std::string_view fresh);
    // Puts `text` in place of the file; a held lock moves to the new file.
    Status replace(std::string_view text);
    void unlock() { locked_.reset(); }

private:
    std::string path_;
    UniqueFd locked_{-1};
};

}  // namespace tovexa::sim
