/*
 * SerialLink owns a PortDevice and a clock, adds a time-out per link, and sets lost_ on any read
 * or write failure of the device. Reads come in three forms: read_byte waits one time-out,
 * read_byte(deadline) shortens that wait to a reply's deadline, and read_some fills a buffer. The
 * free functions open a link through a Connector, drive DTR and RTS in timed sequences, and drain
 * input with a short time-out before setting DEFAULT_TIMEOUT back.
 */
#include "serial/serial_link.h"

#include <algorithm>
#include <array>

namespace tovexa::serial {

SerialLink::SerialLink(std::string port_name, std::uint32_t baud,
                       std::unique_ptr<PortDevice> device, Clock& clock)
    : port_name_(std::move(port_name)), baud_(baud), device_(std::move(device)), clock_(&clock) {}

Status SerialLink::write_all(std::span<const std::uint8_t> bytes) {
    // The time-out bounds the whole write, however little the port takes
    // at a time.
    const TimePoint deadline = clock_->now() + timeout_;
    while (!bytes.empty()) {
        // Once the deadline is past, the device is given a zero wait, never a negative one: with a
        // 1500 ms time-out and 1600 ms elapsed, left is 0.
        const Duration left = std::max(Duration::zero(), deadline - clock_->now());
        auto written = device_->write_some(bytes, left);
        if (!written) {
            lost_ = true;
            return std::move(written).take_error();
        }
        // A count of zero leaves the bytes unchanged, and the loop asks the device again.
        bytes = bytes.subspan(*written);
    }
    return {};
}

Status SerialLink::write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::optional<std::uint8_t>> SerialLink::read_byte() {
    return read_byte_within(timeout_);
}

TimePoint SerialLink::reply_deadline() const {
    // With the default time-out this is 1500 ms + 2 s, that is 3.5 s from now.
    return clock_->now() + timeout_ + REPLY_ALLOWANCE;
}

Result<std::optional<std::uint8_t>> SerialLink::read_byte(TimePoint deadline) {
    const TimePoint now = clock_->now();
    if (now >= deadline)
        return fail(ENDLESS_REPLY_TEXT);
    // With 400 ms left and a 1500 ms time-out, the wait is 400 ms and silence fails with
    // ENDLESS_REPLY_TEXT; with 2 s left, the wait is 1500 ms and silence comes back as nullopt.
    const Duration wait = std::min(timeout_, deadline - now);
    auto byte = read_byte_within(wait);
    // Nothing within a wait the deadline cut short is no silence of a
    // whole time-out: the reply has simply run out of time.
    if (byte && !*byte && wait < timeout_)
        return fail(ENDLESS_REPLY_TEXT);
    return byte;
}

Result<std::optional<std::uint8_t>> SerialLink::read_byte_within(Duration wait) {
    std::uint8_t byte = 0;
    auto count = device_->read_some(std::span(&byte, 1), wait);
    if (!count) {
        lost_ = true;
        return std::move(count).take_error();
    }
    // A count of zero is silence, not a failure, so lost_ is left unchanged.
    if (*count == 0)
        return std::optional<std::uint8_t>{};
    return std::optional<std::uint8_t>{byte};
}

Result<std::size_t> SerialLink::read_some(std::span<std::uint8_t> buffer) {
    auto count = device_->read_some(buffer, timeout_);
    // The error is passed through unchanged; it only marks the link as lost.
    if (!count)
        lost_ = true;
    return count;
}

Status SerialLink::set_rts(bool asserted) {
    return device_->set_modem_line(ModemLine::Rts, asserted);
}
Status SerialLink::set_dtr(bool asserted) {
    return device_->set_modem_line(ModemLine::Dtr, asserted);
}

Result<SerialLink> open_link(const Connector& connector, const std::string& port_name,
                             std::uint32_t baud) {
    auto device = connector.open_device(port_name, baud);
    if (!device)
        return fail("ouverture " + port_name + " échouée: " + device.error());
    // The link keeps a pointer to the connector's clock, so that clock must outlive the link.
    return SerialLink(port_name, baud, std::move(*device), *connector.clock);
}

// DTR is asserted, RTS released, then DTR released, with pauses of 20, 50 and 50 ms. The first
// line that fails ends the sequence with its error, leaving the lines as they stand.
Status reset_to_application(SerialLink& link) {
    if (auto s = link.set_dtr(true); !s)
        return s;
    link.clock().sleep_for(20ms);
    if (auto s = link.set_rts(false); !s)
        return s;
    link.clock().sleep_for(50ms);
    if (auto s = link.set_dtr(false); !s)
        return s;
    link.clock().sleep_for(50ms);
    return {};
}

// Both lines are asserted, DTR is released after 10 ms, and RTS is released 10 ms later as the
// final step.
Status reset_to_bootloader(SerialLink& link) {
    if (auto s = link.set_rts(true); !s)
        return s;
    if (auto s = link.set_dtr(true); !s)
        return s;
    link.clock().sleep_for(10ms);
    if (auto s = link.set_dtr(false); !s)
        return s;
    link.clock().sleep_for(10ms);
    return link.set_rts(false);
}

void drain_input(SerialLink& link) {
    // The limit is taken before the short time-out is set, so it spans the whole drain.
    const TimePoint give_up = link.clock().now() + DRAIN_LIMIT;
    link.set_timeout(DRAIN_TIMEOUT);
    std::array<std::uint8_t, DRAIN_CHUNK> chunk{};
    for (;;) {
        auto count = link.read_some(chunk);
        // The drain stops on an error, on 50 ms of silence or past the limit; errors are
        // swallowed, though read_some still sets lost_.
        if (!count || *count == 0 || link.clock().now() >= give_up)
            break;
    }
    // Sets DEFAULT_TIMEOUT whatever the time-out was before the call.
    link.set_timeout(DEFAULT_TIMEOUT);
}

}  // namespace tovexa::serial
