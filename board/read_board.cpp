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

    BoardInfo info = decode_info(reply->payload);
    // A listing that fails or comes back empty gets one more chance after a
    // drain.
    auto listed = list_sounds(link, listing);
    if (!listed || listed->empty()) {
        serial::drain_input(link);
        // An empty list that the second asking fails to confirm stands.
        if (auto again = list_sounds(link, listing); again || !listed)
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
