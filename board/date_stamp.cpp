/*
 * Splits a system_clock time into the day, month, year - 2000 and hour of the UTC day it falls in.
 */
#include "board/date_stamp.h"

namespace tovexa::board {

DateStamp date_stamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto epoch = system_clock::time_point{};
    if (when < epoch)
        when = epoch;
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const auto hour = duration_cast<hours>(when - day).count();
    // The year keeps only its low 8 bits after 2000 is subtracted: 1970 gives -30, stored as 226.
    return {static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
            static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
            static_cast<std::uint8_t>(static_cast<int>(date.year()) - 2000),
            static_cast<std::uint8_t>(hour)};
}

DateStamp current_date_stamp() {
    return date_stamp(std::chrono::system_clock::now());
}

}  // namespace tovexa::board
