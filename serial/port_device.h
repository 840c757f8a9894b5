#pragma once
// The narrow seam between the link and the system: a real port through
// termios, or the simulated board. Nothing above it knows which.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"
#include "serial/clock.h"

namespace tovexa::serial {

enum class ModemLine { Dtr, Rts };

class PortDevice {
public:
    virtual ~PortDevice() = default;  // closing releases the exclusive hold and the lock

    // Waits at most `timeout` for input, then reads what is there, up to
    // buffer.size() bytes. 0 means nothing arrived (time-out or end of data).
    virtual Result<std::size_t> read_some(std::span<std::uint8_t> buffer, Duration timeout) = 0;
    // Waits at most `timeout` until the port takes data; gives how many bytes
    // it took (at least 1), or "Operation timed out".
    virtual Result<std::size_t> write_some(std::span<const std::uint8_t> bytes,
                                           Duration timeout) = 0;
    virtual Status set_modem_line(ModemLine line, bool asserted) = 0;
};

// Opens a device by port name at a baud rate; the error is the bare
// description ("No such file or directory"), open_link adds the context.
using PortOpener =
    std::function<Result<std::unique_ptr<PortDevice>>(const std::string& port, std::uint32_t baud)>;

// What an operation needs to reach a port: how to open one and the clock that
// times it. The application passes the real ones; tests the simulated board.
struct Connector {
    PortOpener open_device;
    Clock* clock = &steady_clock();
    // Whether a port leads to a simulated board rather than a real one; null
    // means that none does.
    std::function<bool(const std::string& port)> is_simulated = nullptr;
};

}  // namespace tovexa::serial
