#pragma once
// The file a wire trace goes to: whole lines from any number of ports and
// threads, never mixed within a line, and never more than a set size.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/unique_fd.h"

namespace tovexa::serial {

// A trace left running for hours must not fill the disk.
inline constexpr std::size_t TRACE_LIMIT_BYTES = std::size_t{64} * 1024 * 1024;

class WireTrace {
public:
    // Creates or empties `path`; "trace {path} impossible à ouvrir : {err}".
    static Result<std::shared_ptr<WireTrace>> open(const std::string& path,
                                                   std::size_t limit = TRACE_LIMIT_BYTES);
    // Takes `fd` over; it is closed with the trace.
    WireTrace(int fd, std::string path, std::size_t limit);

    // Adds `line` and its line feed with one write, from any thread. Once the
    // next line would pass the limit, a last line says the trace stopped and
    // nothing more is written; once a write fails, nothing more is tried.
    void write_line(std::string_view line);

    const std::string& path() const { return path_; }
    // Why the trace ended before the run did (its limit, a full disk, a
    // closed pipe).
    std::optional<std::string> failure() const;

private:
    bool put(std::string_view line);

    mutable std::mutex mutex_;
    UniqueFd fd_;
    std::string path_;
    std::size_t limit_;
    std::string stopped_line_;
    std::size_t written_ = 0;
    bool stopped_ = false;
    std::optional<std::string> failure_;
    std::string line_;  // reused, so that a line costs no allocation
};

// "trace arrêtée : limite de 64 Mio atteinte"
std::string trace_stopped_line(std::size_t limit);

}  // namespace tovexa::serial
