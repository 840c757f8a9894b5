#include "board/frame.h"
#include "board/operations.h"
#include "board/records.h"

namespace tovexa::board {
namespace {

Result<BoardReading> read_once(const serial::Connector& connector, const std::string& port,
                               Listing listing) {
    auto link = open_board_link(connector, port, false);
    if (!link)
        return std::move(link).take_error();
    auto record = read_record(*link, listing);
    if (!record)
        return std::move(record).take_error();
    return BoardReading{std::move(*link), std::move(*record)};
}

}  // namespace

Result<BoardInfo> read_record(serial::SerialLink& link, Listing listing) {
    if (auto sent = send_request(link, CMD_INFO); !sent)
        return std::move(sent).take_error();
    auto reply = read_reply(link);
    if (!reply)
        return std::move(reply).take_error();
    if (auto record = check_info_reply(reply->code, reply->payload); !record)
        return std::move(record).take_error();

    BoardInfo info = decode_info(reply->payload);
    // A listing that fails or comes back empty gets one more chance after a
    // drain. What a board's odd replies may excuse, a port that failed may
    // not: its empty list would read as "no sound".
    auto listed = list_sounds(link, listing);
    if (!listed && link.lost())
        return std::move(listed).take_error();
    if (!listed || listed->empty()) {
        serial::drain_input(link);
        auto again = list_sounds(link, listing);
        if (!again && link.lost())
            return std::move(again).take_error();
        // An empty list that the second asking fails to confirm stands.
        if (again || !listed)
            listed = std::move(again);
    }
    if (listed)
        info.sound_entries = std::move(*listed);
    else if (listing == Listing::Required)
        return std::move(listed).take_error();
    return info;
}

Result<BoardReading> read_board_keeping_link(const serial::Connector& connector,
                                             const std::string& port, Listing listing,
                                             const SilenceCheck& silence_check) {
    std::string last_failure;
    bool checked = !silence_check;
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        auto reading = read_once(connector, port, listing);
        if (reading)
            return reading;
        last_failure = reading.error();
        // A line that echoes will echo every attempt.
        if (last_failure == ECHO_TEXT)
            break;
        if (!checked && last_failure == TEXT_NO_FRAME) {
            checked = true;
            if (auto known = silence_check(); !known)
                return std::move(known).take_error();
        }
        connector.clock->sleep_for(RETRY_PAUSE);
    }
    return fail(last_failure);
}

Result<BoardInfo> read_board_info(const serial::Connector& connector, const std::string& port,
                                  Listing listing, const SilenceCheck& silence_check) {
    auto reading = read_board_keeping_link(connector, port, listing, silence_check);
    if (!reading)
        return std::move(reading).take_error();
    return std::move(reading->record);
}

}  // namespace tovexa::board
