#pragma once
// The four date bytes sent with a new sound and a format request:
// day 1..31, month 1..12, year - 2000 kept to 8 bits, hour 0..23, in UTC.

#include <array>
#include <chrono>
#include <cstdint>

namespace tovexa::board {

using DateStamp = std::array<std::uint8_t, 4>;

// A time before 1 January 1970 counts as 1 January 1970, 0 h.
DateStamp date_stamp(std::chrono::system_clock::time_point when);
DateStamp current_date_stamp();

}  // namespace tovexa::board
