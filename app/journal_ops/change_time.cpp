/*
 * Estimates a change's duration from the bytes its frames put on the serial line plus fixed times
 * for each confirming reading and for the erase. line_time counts one sound's bytes, change_time
 * adds up the whole change, and duration_text turns the total into the words the owner confirms
 * on.
 */
#include "app/journal_ops/change_time.h"

#include <algorithm>
#include <cstdint>

#include "audio/board_format.h"
#include "board/frame.h"
#include "board/sound_fit.h"
#include "serial/serial_link.h"

namespace tovexa::app {
namespace {

constexpr std::uint64_t BITS_PER_BYTE = 10;  // 8N1: a start and a stop bit
constexpr std::size_t FRAME_OVERHEAD = board::FRAME_HEADER_SIZE + board::FRAME_CHECKSUM_SIZE;
// Kind, 0x00, the date, a name of a file's length and its 0x00.
constexpr std::size_t HEADER_PAYLOAD = 2 + 4 + 32 + 1;

}  // namespace

std::chrono::milliseconds line_time(std::size_t pages) {
    const std::uint64_t bytes = (HEADER_PAYLOAD + FRAME_OVERHEAD) +
                                (board::BLANK_PAGE_BYTES + FRAME_OVERHEAD) +
                                pages * (audio::PAGE_BYTES + FRAME_OVERHEAD) + (1 + FRAME_OVERHEAD);
    // Ten line bits per byte, turned into microseconds at the board's rate before dividing, so
    // short transfers do not round down to nothing.
    const std::uint64_t micros = bytes * BITS_PER_BYTE * 1'000'000 / serial::BOARD_BAUD;
    // Rounded up to the next millisecond: 1001 µs gives 2 ms.
    return std::chrono::milliseconds((micros + 999) / 1000);
}

std::chrono::milliseconds change_time(bool formats, std::span<const std::size_t> pages) {
    std::chrono::milliseconds total = READING_TIME;
    if (formats)
        total += FORMAT_ERASE_TIME + READING_TIME;
    for (const std::size_t count : pages)
        total += line_time(count) + READING_TIME;
    return total;
}

std::string duration_text(std::chrono::milliseconds duration) {
    // Rounded to the nearest second, at least one: 1499 ms gives 1 s, 0 ms also 1 s, and 65000 ms
    // gives "environ 1 min 05 s".
    const long long seconds = std::max<long long>(1, (duration.count() + 500) / 1000);
    if (seconds < 60)
        return "environ " + std::to_string(seconds) + " s";
    const long long rest = seconds % 60;
    return "environ " + std::to_string(seconds / 60) + " min " + (rest < 10 ? "0" : "") +
           std::to_string(rest) + " s";
}

}  // namespace tovexa::app
