#pragma once
// A port that writes what happens on it to a wire trace: opening and
// closing, the modem lines, the bytes each way, time-outs and errors, each
// line timed from the opening. It wraps the real or the simulated device,
// so nothing above the seam knows it is traced.
//
// A line: "{ms since the opening, 3 decimals} {port} {event}", for example
//   "   723.412 /dev/ttyUSB0 envoyé 7 octets : 43 3e 01 00 00 ff ff"
//   "   723.580 /dev/ttyUSB0 reçu 4 octets : 4f 4b 0d 0a \"OK\\r\\n\""
// Bytes that are all text (the bootloader's lines) are also shown as text.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "serial/clock.h"
#include "serial/port_device.h"
#include "serial/wire_trace.h"

namespace tovexa::serial {

// The board's replies are read a byte at a time; received bytes are
// gathered into one line until something else happens, a line of text
// ends, this many have come, or the line stays quiet for the gap.
inline constexpr std::size_t TRACE_RECEIVED_GROUP = 4096;
// Bytes that stop coming are written out after this much silence, not at
// the end of a 30 s time-out: a run stopped during that wait keeps them.
inline constexpr Duration TRACE_RECEIVED_GAP = std::chrono::milliseconds(20);

// Tells, for a write, the name of the bulk data it carries (the pages of a
// sound, "pages de son"), or nullptr. The trace knows no frames: the layer
// that writes them says which ones are bulk.
using BulkWrites = std::function<const char*(std::span<const std::uint8_t> written)>;
// Of a run of bulk writes, this many from its start and its last one are
// traced in full; those between make one line: what went wrong, at either
// end of the run or after it, stays within the trace's limit.
inline constexpr std::size_t TRACE_BULK_SHOWN = 2;

class TracingPortDevice final : public PortDevice {
public:
    // `opened` is when the opening began: every line is timed from it.
    TracingPortDevice(std::unique_ptr<PortDevice> device, std::string port, std::uint32_t baud,
                      std::shared_ptr<WireTrace> trace, Clock& clock, TimePoint opened,
                      BulkWrites bulk = nullptr);
    ~TracingPortDevice() override;
    TracingPortDevice(const TracingPortDevice&) = delete;
    TracingPortDevice& operator=(const TracingPortDevice&) = delete;

    Result<std::size_t> read_some(std::span<std::uint8_t> buffer, Duration timeout) override;
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes, Duration timeout) override;
    Status set_modem_line(ModemLine line, bool asserted) override;

private:
    // Starts line_ with the time and the port.
    void begin_line(TimePoint at);
    void event(TimePoint at, std::string_view text);
    void flush_received();
    // Ends a run of bulk writes: its summary line, then its last write.
    void flush_bulk();
    void sent_line(TimePoint at, std::span<const std::uint8_t> sent);
    // The device's read, with gathered bytes written out once the line
    // goes quiet.
    Result<std::size_t> read_or_flush(std::span<std::uint8_t> buffer, Duration timeout);

    std::unique_ptr<PortDevice> device_;
    std::string port_;
    std::shared_ptr<WireTrace> trace_;
    Clock* clock_;
    TimePoint opened_;
    std::vector<std::uint8_t> received_;
    TimePoint received_at_{};
    bool received_is_text_ = true;
    std::string line_;  // reused, so that a line costs no allocation

    BulkWrites bulk_;
    std::size_t bulk_run_ = 0;  // writes of the current run so far
    const char* bulk_name_ = nullptr;
    std::string bulk_last_;  // the run's latest write, held back in full
    TimePoint bulk_last_at_{};
    std::size_t bulk_last_size_ = 0;
    std::size_t hidden_ = 0;  // writes of the run summarised
    std::size_t hidden_bytes_ = 0;
    TimePoint hidden_from_{};
    TimePoint hidden_to_{};
};

// The same connector, its ports traced to `trace`; a failed opening is
// traced too. With `bulk`, runs of the writes it names are summarised.
Connector traced_connector(const Connector& connector, std::shared_ptr<WireTrace> trace,
                           BulkWrites bulk = nullptr);

}  // namespace tovexa::serial
