#pragma once
// Misbehaviours the simulated board can be switched into, at any time.
// Each count is how many more replies (or opens, for `port_held`) it spoils:
// 0 off, ALWAYS for every one. Counts run down as they are used.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "serial/clock.h"

namespace tovexa::sim {

inline constexpr int ALWAYS = -1;

struct Faults {
    int silence = 0;          // no reply at all
    int stray_prefix = 0;     // junk, lone C and "CC>" before the reply's own magic
    int bad_checksum = 0;     // last checksum byte wrong
    int oversize_length = 0;  // header announces 4097 bytes
    int cut_mid_payload = 0;  // the reply stops halfway through its payload
    int slow = 0;             // the reply leaves only after `slow_delay`
    serial::Duration slow_delay = std::chrono::seconds(31);
    // When set, the reply faults above spoil only replies to this command.
    std::optional<std::uint8_t> only_command{};

    int refuse = 0;  // `refused_command` answered with an error frame, not carried out
    std::uint8_t refused_command = 0;

    bool endless_list = false;  // every sound entry request gets one more sound
    int forget_sound = 0;       // a sound's end acknowledged, nothing stored
    int skip_erase = 0;         // a format acknowledged, nothing erased
    // Guard bytes the firmware checks instead of the build's, as a board of
    // another firmware would.
    std::optional<std::array<std::uint8_t, 2>> firmware_guard{};
    int port_held = 0;  // opening fails as if another user held the port
    // The line never falls silent: noise, one byte every `babble_every`,
    // never a frame nor a line end, drowns whatever the board answers.
    bool babble = false;
    serial::Duration babble_every = std::chrono::milliseconds(1);
    // With `babble`: the board's replies still come, each whole, between
    // runs of noise.
    bool babble_keeps_replies = false;

    // The line sends back every byte the host writes, as a loop-back plug or
    // a device that is no board would; the board hears nothing.
    bool echo = false;
    // The cable is pulled as the board receives the `hangup_at_count`-th
    // request with this code: the port's reads and writes fail from then on
    // and it no longer opens, for as long as the board lives.
    std::optional<std::uint8_t> hangup_at{};
    int hangup_at_count = 1;
    bool unplugged = false;  // set by the hang-up
    // The next starts of the microcontroller end in its bootloader, as when
    // its code is gone.
    int start_in_bootloader = 0;
};

// Counts down a fault that is on; tells whether it applies this time.
inline bool take_fault(int& count) {
    if (count == 0)
        return false;
    if (count > 0)
        --count;
    return true;
}

}  // namespace tovexa::sim
