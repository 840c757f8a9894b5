/*
 * Wraps a serial connector so that every device it opens reports its traffic into a caller-owned
 * Traffic. recording() copies the clock and simulation flag and wraps open_device: a successful
 * open returns a RecordingDevice around the inner device, and a failed open passes its error
 * through. The devices append each byte the inner device accepted on write and add up the count of
 * bytes read. The Traffic is held by reference, so it must outlive the connector and every device
 * opened from it.
 */
#pragma once
// Wraps a connector so that a test sees the bytes that crossed the port in
// each direction, as the device saw them.

#include <memory>
#include <string>
#include <vector>

#include "serial/port_device.h"

namespace tovexa::testing {

struct Traffic {
    std::string written;
    // Only a count is kept for reads; the bytes themselves are not recorded.
    std::size_t read_bytes = 0;

    // The host's lines (CR-ended), for reading commands back.
    std::vector<std::string> written_lines() const {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Bytes after the last CR are not returned, and two CRs in a row give an empty line;
        // "AT\rX\rpa" gives {"AT", "X"}.
        for (std::size_t cr; (cr = written.find('\r', start)) != std::string::npos;
             start = cr + 1) {
            lines.push_back(written.substr(start, cr - start));
        }
        return lines;
    }
};

class RecordingDevice final : public serial::PortDevice {
public:
    RecordingDevice(std::unique_ptr<serial::PortDevice> inner, Traffic& traffic)
        : inner_(std::move(inner)), traffic_(&traffic) {}

    Result<std::size_t> read_some(std::span<std::uint8_t> buffer,
                                  serial::Duration timeout) override {
        auto count = inner_->read_some(buffer, timeout);
        // A failed read adds nothing; a successful one adds the bytes actually read, not the
        // buffer's size.
        if (count)
            traffic_->read_bytes += *count;
        return count;
    }
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes,
                                   serial::Duration timeout) override {
        auto count = inner_->write_some(bytes, timeout);
        // Only the first *count bytes are appended, so a partial write records just what the
        // device accepted.
        if (count)
            traffic_->written.append(reinterpret_cast<const char*>(bytes.data()), *count);
        return count;
    }
    // Modem line changes are passed on but not recorded.
    Status set_modem_line(serial::ModemLine line, bool asserted) override {
        return inner_->set_modem_line(line, asserted);
    }

private:
    std::unique_ptr<serial::PortDevice> inner_;
    Traffic* traffic_;
};

inline serial::Connector recording(serial::Connector inner, Traffic& traffic) {
    serial::Connector outer;
    outer.clock = inner.clock;
    outer.is_simulated = inner.is_simulated;
    // The inner connector is moved into the lambda, while traffic is captured by reference.
    outer.open_device = [inner = std::move(inner), &traffic](
                            const std::string& port,
                            std::uint32_t baud) -> Result<std::unique_ptr<serial::PortDevice>> {
        auto device = inner.open_device(port, baud);
        if (!device)
            return std::move(device).take_error();
        // The explicit conversion to the base pointer gives the lambda's declared result type.
        return std::unique_ptr<serial::PortDevice>(
            std::make_unique<RecordingDevice>(std::move(*device), traffic));
    };
    return outer;
}

}  // namespace tovexa::testing
