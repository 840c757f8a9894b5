#pragma once
// What runs on the simulated microcontroller: its sound-board application or
// its boot ROM's ISP bootloader. The simulated port feeds a peer the bytes
// the host writes and queues what the peer answers.

#include <cstdint>
#include <span>
#include <vector>

#include "serial/clock.h"

namespace tovexa::sim {

using Bytes = std::vector<std::uint8_t>;

struct Reply {
    Bytes bytes;
    // Time the peer takes before the first byte leaves (erasing, writing a
    // page, or a slow board told to misbehave).
    serial::Duration delay{};
};

class Peer {
public:
    virtual ~Peer() = default;
    // What the peer emits as it starts (stray start-up bytes, for instance).
    virtual Bytes start() { return {}; }
    // Bytes received from the host, in order; gives the replies they cause.
    virtual std::vector<Reply> receive(std::span<const std::uint8_t> bytes) = 0;
};

// The microcontroller's flash as the bootloader writes it: eight 4 KiB
// sectors, erased to 0xFF.
inline constexpr std::size_t SIM_FLASH_SECTORS = 8;
inline constexpr std::size_t SIM_FLASH_SECTOR_SIZE = 4096;
inline constexpr std::size_t SIM_FLASH_SIZE = SIM_FLASH_SECTORS * SIM_FLASH_SECTOR_SIZE;

}  // namespace tovexa::sim
