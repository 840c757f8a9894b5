#pragma once
// An open, exclusively held, raw 8N1 port with its time-out, and the two
// modem-line sequences that restart the board's microcontroller.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"
#include "serial/clock.h"
#include "serial/port_device.h"

namespace tovexa::serial {

using namespace std::chrono_literals;

inline constexpr std::uint32_t BOARD_BAUD = 1'500'000;
inline constexpr std::uint32_t ISP_BAUD = 115'200;
inline constexpr Duration DEFAULT_TIMEOUT = 1500ms;
inline constexpr Duration DRAIN_TIMEOUT = 50ms;
inline constexpr Duration LONG_TIMEOUT = 30s;
inline constexpr std::size_t DRAIN_CHUNK = 256;
// A port that never falls silent for a whole time-out (a babbling board,
// line noise) must still end every reading. A reply may take the wait for
// its first byte (the link's time-out) and this much more: far beyond the
// longest reply, 4103 bytes of a frame or a line of 512, at the slower rate.
inline constexpr Duration REPLY_ALLOWANCE = 2s;
// The drain stops after this long even when bytes keep coming; the board's
// start-up output takes a few milliseconds.
inline constexpr Duration DRAIN_LIMIT = 500ms;
inline constexpr const char* ENDLESS_REPLY_TEXT =
    "réponse interminable : le port reçoit des octets sans qu'une réponse complète arrive — "
    "parasites sur la ligne ?";

class SerialLink {
public:
    SerialLink(std::string port_name, std::uint32_t baud, std::unique_ptr<PortDevice> device,
               Clock& clock);

    const std::string& port_name() const { return port_name_; }
    std::uint32_t baud() const { return baud_; }
    Duration timeout() const { return timeout_; }
    Clock& clock() const { return *clock_; }

    Status write_all(std::span<const std::uint8_t> bytes);
    Status write_all(std::string_view text);
    // No byte (std::nullopt) on a time-out or end of data; an error only for
    // a real failure of the port.
    Result<std::optional<std::uint8_t>> read_byte();
    // When a reply whose first byte is awaited from now on must be whole.
    TimePoint reply_deadline() const;
    // A byte of a reply due by `deadline`: as read_byte, but waits no later
    // than it and fails with ENDLESS_REPLY_TEXT once it has passed.
    Result<std::optional<std::uint8_t>> read_byte(TimePoint deadline);
    Result<std::size_t> read_some(std::span<std::uint8_t> buffer);
    void set_timeout(Duration timeout) { timeout_ = timeout; }
    // Whether the port has failed a read or a write (the adapter pulled out,
    // the device gone): unlike a silence or a damaged reply, nothing more
    // will pass on this link.
    bool lost() const { return lost_; }
    Status set_rts(bool asserted);
    Status set_dtr(bool asserted);

private:
    Result<std::optional<std::uint8_t>> read_byte_within(Duration wait);

    std::string port_name_;
    std::uint32_t baud_;
    std::unique_ptr<PortDevice> device_;
    Clock* clock_;
    Duration timeout_ = DEFAULT_TIMEOUT;
    bool lost_ = false;
};

// "ouverture {port} échouée: {err}" on failure.
Result<SerialLink> open_link(const Connector& connector, const std::string& port_name,
                             std::uint32_t baud);

Status reset_to_application(SerialLink& link);
Status reset_to_bootloader(SerialLink& link);
// Throws away whatever the port has received, for at most DRAIN_LIMIT;
// never fails.
void drain_input(SerialLink& link);

}  // namespace tovexa::serial
