#include "board/confirm_change.h"
#include "board/frame.h"
#include "board/operations.h"

namespace tovexa::board {
namespace {

Bytes format_payload(const BoardEnvironment& environment) {
    Bytes payload(FORMAT_GUARD.begin(), FORMAT_GUARD.end());
    const DateStamp stamp = environment.now_stamp();
    payload.insert(payload.end(), stamp.begin(), stamp.end());
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<std::uint8_t>(environment.random()));
    return payload;
}

// Sends the request on `link` and takes any well-formed reply for the
// acknowledgement; its code is not examined: the record read afterwards
// tells whether the format took.
Status format_on(serial::SerialLink& link, const BoardEnvironment& environment) {
    // The board may take its time to erase.
    link.set_timeout(serial::LONG_TIMEOUT);
    if (auto sent = send_request(link, CMD_FORMAT, format_payload(environment)); !sent)
        return sent;
    auto reply = read_reply(link);
    if (!reply)
        return std::move(reply).take_error();
    return {};
}

// Takes the link, so that it is closed before any further attempt opens
// the port again.
Status format_on_closing(serial::SerialLink link, const BoardEnvironment& environment) {
    return format_on(link, environment);
}

// The first attempt goes out on the link of the reading, the others each
// on a link of their own.
Status send_format(const serial::Connector& connector, const std::string& port,
                   serial::SerialLink first_link, const BoardEnvironment& environment) {
    auto done = format_on_closing(std::move(first_link), environment);
    if (done)
        return done;
    std::string last_failure = done.error();
    connector.clock->sleep_for(RETRY_PAUSE);
    for (int attempt = 1; attempt < FORMAT_ATTEMPTS; ++attempt) {
        auto link = open_board_link(connector, port, true);
        done = link ? format_on(*link, environment) : Status(std::move(link).take_error());
        if (done)
            return done;
        last_failure = done.error();
        connector.clock->sleep_for(RETRY_PAUSE);
    }
    return fail(last_failure);
}

}  // namespace

Result<BoardInfo> format_board(const serial::Connector& connector, const std::string& port,
                               const BoardEnvironment& environment,
                               const SilenceCheck& silence_check) {
    // Read first, with the reading's short time-out: a board that is silent,
    // echoes, or sits in its bootloader is told as fast as a reading tells
    // it, not after the format's 30 s waits.
    auto reading = read_board_keeping_link(connector, port, Listing::MayFail, silence_check);
    if (!reading)
        return std::move(reading).take_error();
    auto after = format_on_reading(std::move(*reading), connector, port, environment);
    if (!after)
        return std::move(after).take_error();
    return std::move(after->record);
}

Result<BoardReading> format_on_reading(BoardReading reading, const serial::Connector& connector,
                                       const std::string& port,
                                       const BoardEnvironment& environment) {
    if (auto sent = send_format(connector, port, std::move(reading.link), environment); !sent)
        return std::move(sent).take_error();
    // Not retried: a format the board acknowledged but did not apply would
    // only be refused again.
    auto after = read_board_keeping_link(connector, port, Listing::Required);
    if (!after)
        return fail(FORMAT_UNCONFIRMED_TEXT + after.error());
    if (auto confirmed = confirm_format(after->record); !confirmed)
        return std::move(confirmed).take_error();
    return after;
}

}  // namespace tovexa::board
