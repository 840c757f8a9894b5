/*
 * Opens simulated ports on shared boards and carries bytes between the caller and a board on the
 * given clock. A write hands its bytes to the board, and each reply byte is queued in incoming_
 * with the time it is due, so a read returns only bytes whose time has come. With pacing, bytes
 * are spaced by byte_time in both directions. Faults, read under the board's lock, can turn writes
 * into an echo or replace replies with noise, and a pulled cable or failed save makes reads and
 * writes fail. The connector finds a board by the port name's index and passes any other name on.
 */
#include "sim/simulated_port_device.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <utility>

#include "serial/port_hints.h"

#include "sim/simulated_port.h"

namespace tovexa::sim {

Result<std::unique_ptr<SimulatedPortDevice>> SimulatedPortDevice::open(
    std::shared_ptr<SimulatedBoard> board, serial::Clock& clock, std::uint32_t baud, bool paced) {
    // When the board is held by another device, or its state file cannot be locked or read, no
    // device is built, so the destructor's release_port only ever runs for a port that was
    // acquired.
    if (auto held = board->acquire_port(); !held)
        return std::move(held).take_error();
    return std::unique_ptr<SimulatedPortDevice>(
        new SimulatedPortDevice(std::move(board), clock, baud, paced));
}

SimulatedPortDevice::SimulatedPortDevice(std::shared_ptr<SimulatedBoard> board,
                                         serial::Clock& clock, std::uint32_t baud, bool paced)
    : board_(std::move(board)), clock_(&clock), baud_(baud), paced_(paced) {}

SimulatedPortDevice::~SimulatedPortDevice() {
    board_->release_port();
}

serial::Duration SimulatedPortDevice::byte_time() const {
    // Unpaced, or at zero baud, every byte is due at once; this also keeps the division below from
    // dividing by zero.
    if (!paced_ || baud_ == 0)
        return {};
    // At 115200 baud this is 10 s / 115200, about 86.8 µs per byte.
    return std::chrono::duration_cast<serial::Duration>(std::chrono::seconds(BITS_PER_BYTE)) /
           baud_;
}

void SimulatedPortDevice::queue(const Bytes& bytes, serial::Duration delay) {
    // Bytes leave one after another: never before the line is free again.
    serial::TimePoint due = clock_->now() + delay;
    // Replies never overtake bytes that are already queued.
    if (!incoming_.empty())
        due = std::max(due, incoming_.back().due);
    for (std::uint8_t b : bytes) {
        due += byte_time();
        incoming_.push_back({due, b});
    }
}

std::size_t SimulatedPortDevice::read_noise(std::span<std::uint8_t> buffer,
                                            serial::Duration timeout, serial::Duration every) {
    // Lone C's, never followed by '>', and no line end: neither a frame nor
    // a bootloader's line ever forms.
    constexpr std::uint8_t NOISE[] = {'C', 'x', 0x00, 'C', 'C', 0xFF, '~'};
    const serial::TimePoint now = clock_->now();
    const serial::TimePoint due = std::max(next_noise_, now);
    // No noise byte is due within the timeout, so the read waits out the timeout and returns
    // nothing; otherwise exactly one byte is given per read.
    if (due > now + timeout) {
        clock_->sleep_for(timeout);
        return 0;
    }
    clock_->sleep_until(due);
    buffer[0] = NOISE[noise_sent_++ % std::size(NOISE)];
    // A zero `every` still moves the next noise byte one tick later.
    next_noise_ = due + std::max(every, serial::Duration{1});
    return 1;
}

Status SimulatedPortDevice::line_status() const {
    // The cable is checked first, so a pulled cable reports EIO even when a save has also failed.
    if (board_->unplugged())
        return fail(serial::port_failure_text(EIO, {}));
    return board_->storage_status();
}

Result<std::size_t> SimulatedPortDevice::read_some(std::span<std::uint8_t> buffer,
                                                   serial::Duration timeout) {
    if (auto line = line_status(); !line)
        return std::move(line).take_error();
    if (buffer.empty())
        return std::size_t{0};
    // The babble settings are copied out, so the board's lock is not held while the clock sleeps.
    const auto babble = board_->with_faults([](Faults& f) {
        return f.babble ? std::optional<std::pair<serial::Duration, bool>>(
                              {f.babble_every, f.babble_keeps_replies})
                        : std::nullopt;
    });
    const serial::TimePoint now = clock_->now();
    // A reply kept among the noise comes whole: no noise while it is due.
    const bool reply_due = !incoming_.empty() && incoming_.front().due <= now + timeout;
    // With babble_keeps_replies and a reply due within the timeout, the real bytes are read
    // instead; otherwise noise stands in for them and the queue is left untouched.
    if (babble && !(babble->second && reply_due))
        return read_noise(buffer, timeout, babble->first);
    if (incoming_.empty() || incoming_.front().due > now + timeout) {
        clock_->sleep_for(timeout);
        return std::size_t{0};
    }
    clock_->sleep_until(incoming_.front().due);
    const serial::TimePoint ready = clock_->now();
    std::size_t n = 0;
    // Returns every byte that is due by the wake-up time, up to the buffer's size; the rest waits
    // for the next read.
    while (n < buffer.size() && !incoming_.empty() && incoming_.front().due <= ready) {
        buffer[n++] = incoming_.front().byte;
        incoming_.pop_front();
    }
    return n;
}

Result<std::size_t> SimulatedPortDevice::write_some(std::span<const std::uint8_t> bytes,
                                                    serial::Duration) {
    if (auto line = line_status(); !line)
        return std::move(line).take_error();
    // Like a driver's transmit buffer: a write returns once its bytes fit,
    // and they reach the board at the line rate after those already queued.
    // Sleeping per write instead would add every sleep's overshoot to a
    // long upload.
    serial::Duration in_flight{};
    if (paced_) {
        const serial::TimePoint now = clock_->now();
        // From an idle line at 115200 baud, an 8192-byte write ends about 711 ms after now. The
        // buffer absorbs 4096 bytes, about 356 ms, so the call sleeps about 356 ms.
        line_free_ = std::max(line_free_, now) + byte_time() * static_cast<long>(bytes.size());
        const serial::Duration buffered = byte_time() * static_cast<long>(TRANSMIT_BUFFER_BYTES);
        if (line_free_ - now > buffered)
            clock_->sleep_until(line_free_ - buffered);
        // Replies cannot begin before the last written byte has reached the board.
        in_flight = std::max(serial::Duration{}, line_free_ - clock_->now());
    }
    // With echo on, the bytes come straight back and the board never receives them.
    if (board_->with_faults([](Faults& f) { return f.echo; })) {
        queue(Bytes(bytes.begin(), bytes.end()), in_flight);
        return bytes.size();
    }
    std::vector<Reply> replies = board_->receive(bytes);
    // Pulled while these bytes went out: they left, nothing comes back.
    if (board_->unplugged())
        return bytes.size();
    for (Reply& reply : replies)
        queue(reply.bytes, in_flight + reply.delay);
    return bytes.size();
}

Status SimulatedPortDevice::set_modem_line(serial::ModemLine line, bool asserted) {
    // A microcontroller held in reset sends nothing more: what had not left
    // yet is lost.
    if (line == serial::ModemLine::Dtr && asserted) {
        const serial::TimePoint now = clock_->now();
        // Only bytes that are not yet due are dropped; those already due have left the board and
        // stay readable.
        while (!incoming_.empty() && incoming_.back().due > now)
            incoming_.pop_back();
    }
    const Bytes started = board_->set_modem_line(line, asserted);
    // Bytes from a program that starts now are queued at once, behind anything that is still
    // queued.
    if (!started.empty())
        queue(started, {});
    return {};
}

namespace {

// The index of `port` among the simulated ports, or `count` when it is none.
std::size_t simulated_index(const std::string& port, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        if (port == simulated_port_name(index))
            return index;
    }
    return count;
}

}  // namespace

serial::Connector simulated_connector(SimulatedBoards boards, serial::Clock& clock, bool paced,
                                      serial::PortOpener others) {
    const std::size_t count = boards.size();
    serial::Connector connector{
        [boards = std::move(boards), &clock, paced, others = std::move(others)](
            const std::string& port,
            std::uint32_t baud) -> Result<std::unique_ptr<serial::PortDevice>> {
            const std::size_t index = simulated_index(port, boards.size());
            // A name beyond the board count is not simulated here, even if it has a simulated
            // port's form.
            if (index == boards.size())
                return others ? others(port, baud) : fail(NO_SUCH_PORT_TEXT);
            auto device = SimulatedPortDevice::open(boards[index], clock, baud, paced);
            if (!device)
                return std::move(device).take_error();
            return std::unique_ptr<serial::PortDevice>(std::move(*device));
        },
        &clock};
    connector.is_simulated = [count](const std::string& port) {
        return simulated_index(port, count) < count;
    };
    return connector;
}

serial::Connector simulated_connector(std::shared_ptr<SimulatedBoard> board, serial::Clock& clock,
                                      bool paced) {
    // A single board sits at index 0, behind SIMULATED_PORT_NAME, with no opener for other names.
    return simulated_connector(SimulatedBoards{std::move(board)}, clock, paced);
}

}  // namespace tovexa::sim
