#pragma once
// A run's wire trace: `--trace FILE` for a verb, TOVEXA_TRACE for the
// window. It is opened before any port, wraps the ports the run opens, and
// says on standard error, when the run ends, that it could not be written
// whole; the operation itself goes on, since stopping a flash halfway for
// want of a trace would do the board more harm than the missing lines.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "serial/port_device.h"
#include "serial/wire_trace.h"

namespace tovexa::app {

inline constexpr const char* TRACE_ENV = "TOVEXA_TRACE";

class TraceSession {
public:
    TraceSession() = default;  // nothing traced
    // Refuses a path that names one of `read_files` (the sound, the image)
    // or a simulated board's memory, which opening the trace would empty,
    // and one that names a port or a device (a terminal, the TOVEX itself),
    // down which the trace's text would go.
    static Result<TraceSession> open(const std::string& path,
                                     const std::vector<std::optional<std::string>>& read_files);
    // TOVEXA_TRACE when it is set and not empty, else no trace.
    static Result<TraceSession> from_environment();

    ~TraceSession();
    TraceSession(TraceSession&&) = default;
    TraceSession& operator=(TraceSession&&) = default;

    // `connector` itself when nothing is traced.
    serial::Connector wrap(const serial::Connector& connector) const;

private:
    explicit TraceSession(std::shared_ptr<serial::WireTrace> trace) : trace_(std::move(trace)) {}

    std::shared_ptr<serial::WireTrace> trace_;
};

}  // namespace tovexa::app
