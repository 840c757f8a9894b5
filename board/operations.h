#pragma once
// The operations that reach the board through its port: each attempt opens
// the port, restarts the board into its application, talks, and closes.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "board/board_info.h"
#include "board/date_stamp.h"
#include "board/records.h"
#include "common/result.h"
#include "serial/port_device.h"
#include "serial/serial_link.h"

namespace tovexa::board {

using namespace std::chrono_literals;

inline constexpr serial::Duration SETTLE_WAIT = 700ms;
inline constexpr serial::Duration RETRY_PAUSE = 150ms;
inline constexpr int READ_ATTEMPTS = 5;
inline constexpr int FORMAT_ATTEMPTS = 4;

// Where the date and the random bytes of a request come from; tests replace
// them, the application takes the defaults.
struct BoardEnvironment {
    std::function<DateStamp()> now_stamp = current_date_stamp;
    // Each call gives a fresh 32-bit draw; the defaults seed from the system.
    std::function<std::uint32_t()> random = system_random();

    static std::function<std::uint32_t()> system_random();
};

// An open link on which the board has just been restarted into its
// application and its start-up output drained; with `long_timeout` every
// later read may wait 30 s for a byte.
Result<serial::SerialLink> open_board_link(const serial::Connector& connector,
                                           const std::string& port, bool long_timeout);

// One reading on a link that open_board_link gave: the record, then its
// sounds. A listing that fails or comes back empty is asked once more;
// when it fails again the list stays empty, or, when it is required, the
// reading fails with the listing's text.
Result<BoardInfo> read_record(serial::SerialLink& link, Listing listing = Listing::MayFail);

// Asked once, after the first attempt that heard no frame at all and before
// any further one, for what the caller can find out about a board that
// stays silent; a failure it gives ends the reading with its text.
using SilenceCheck = std::function<Status()>;

// The record and its sounds; the text of the last failure after 5 attempts.
Result<BoardInfo> read_board_info(const serial::Connector& connector, const std::string& port,
                                  Listing listing = Listing::MayFail,
                                  const SilenceCheck& silence_check = nullptr);

// A reading whose link stays open, so that a change decided on the record
// goes out without restarting the board once more.
struct BoardReading {
    serial::SerialLink link;
    BoardInfo record;
};

// read_board_info, attempts and pauses alike, keeping the link of the
// attempt that succeeded.
Result<BoardReading> read_board_keeping_link(const serial::Connector& connector,
                                             const std::string& port, Listing listing,
                                             const SilenceCheck& silence_check = nullptr);

// Reads the board first, as read_board_info does (`silence_check` asked as
// it asks it), and fails with that reading's text; then, on the reading's
// link, the guard, a fresh date and four fresh random bytes per attempt;
// the text of the last failure after 4 attempts. Then the board is read
// again: the record, which lists no sound, or a text that says what was seen
// instead.
Result<BoardInfo> format_board(const serial::Connector& connector, const std::string& port,
                               const BoardEnvironment& environment = {},
                               const SilenceCheck& silence_check = nullptr);

// The format and its confirmation as format_board makes them once it has
// read the board, on a reading the caller made (read_board_keeping_link) and
// checked: the first attempt goes out on its link. The confirming reading
// keeps its link, so that a write can follow on it without restarting the
// board once more.
Result<BoardReading> format_on_reading(BoardReading reading, const serial::Connector& connector,
                                       const std::string& port,
                                       const BoardEnvironment& environment = {});

}  // namespace tovexa::board
