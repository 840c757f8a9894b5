#pragma once
// How long a change takes, told before it starts: the format, the sounds'
// time on the line (their frames at the board's rate) and the readings that
// confirm each step. Estimates, from the protocol and the simulated board's
// measured format; a real board's erase may take longer.

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

namespace tovexa::app {

using namespace std::chrono_literals;

// A reading: the restart through the modem lines, the settling wait, the
// record and the listing.
inline constexpr std::chrono::milliseconds READING_TIME = 800ms;
// The board's erase, from the request to its acknowledgement.
inline constexpr std::chrono::milliseconds FORMAT_ERASE_TIME = 2000ms;

// The frames of one sound on the line at BOARD_BAUD: header, blank page,
// `pages` pages and the end request.
std::chrono::milliseconds line_time(std::size_t pages);

// One reading, then the format and its confirming reading when `formats`,
// then per sound its line time and its confirming reading.
std::chrono::milliseconds change_time(bool formats, std::span<const std::size_t> pages);

// "environ 14 s", "environ 1 min 05 s": never less than a second.
std::string duration_text(std::chrono::milliseconds duration);

}  // namespace tovexa::app
