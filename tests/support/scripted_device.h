#pragma once
// A PortDevice for tests below the simulated board: input given in advance,
// writes and modem-line changes recorded with the time they happened.

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "serial/port_device.h"

namespace tovexa::testing {

struct ScriptedState {
    std::deque<std::uint8_t> input;
    std::string written;
    // "DTR+@20ms" style entries: line, new state, time since the start.
    std::vector<std::string> line_events;
    std::string fail_line;  // a line set fails with this text when not empty
    std::string fail_write;
    std::string fail_read;
    std::function<void()> on_silence;  // called by each read that finds no input
    bool closed = false;
    // Once the input runs out, these bytes over and over, one every
    // `babble_every`: a port that never falls silent for a whole time-out.
    std::string babble;
    serial::Duration babble_every = std::chrono::seconds(1);
    std::size_t babbled = 0;
    void feed(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
};

class ScriptedDevice final : public serial::PortDevice {
public:
    ScriptedDevice(ScriptedState& state, serial::ManualClock& clock)
        : state_(&state), clock_(&clock), start_(clock.now()) {}
    ~ScriptedDevice() override { state_->closed = true; }

    Result<std::size_t> read_some(std::span<std::uint8_t> buffer,
                                  serial::Duration timeout) override {
        if (!state_->fail_read.empty())
            return fail(state_->fail_read);
        if (state_->input.empty() && !state_->babble.empty() && !buffer.empty() &&
            state_->babble_every <= timeout) {
            clock_->advance(state_->babble_every);
            buffer[0] = static_cast<std::uint8_t>(
                state_->babble[state_->babbled++ % state_->babble.size()]);
            return std::size_t{1};
        }
        if (state_->input.empty()) {
            if (state_->on_silence)
                state_->on_silence();
            clock_->advance(timeout);
            return std::size_t{0};
        }
        std::size_t n = 0;
        while (n < buffer.size() && !state_->input.empty()) {
            buffer[n++] = state_->input.front();
            state_->input.pop_front();
        }
        return n;
    }
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes, serial::Duration) override {
        if (!state_->fail_write.empty())
            return fail(state_->fail_write);
        state_->written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return bytes.size();
    }
    Status set_modem_line(serial::ModemLine line, bool asserted) override {
        if (!state_->fail_line.empty())
            return fail(state_->fail_line);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - start_);
        state_->line_events.push_back(std::string(line == serial::ModemLine::Dtr ? "DTR" : "RTS") +
                                      (asserted ? "+" : "-") + "@" + std::to_string(ms.count()) +
                                      "ms");
        return {};
    }

private:
    ScriptedState* state_;
    serial::ManualClock* clock_;
    serial::TimePoint start_;
};

inline serial::Connector scripted_connector(ScriptedState& state, serial::ManualClock& clock) {
    return serial::Connector{
        [&state, &clock](const std::string&,
                         std::uint32_t) -> Result<std::unique_ptr<serial::PortDevice>> {
            return std::unique_ptr<serial::PortDevice>(
                std::make_unique<ScriptedDevice>(state, clock));
        },
        &clock};
}

}  // namespace tovexa::testing
