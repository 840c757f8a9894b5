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

Status format_once(const serial::Connector& connector, const std::string& port,
                   const BoardEnvironment& environment) {
    auto link = open_board_link(connector, port, true);
    if (!link)
        return std::move(link).take_error();
    if (auto sent = send_request(*link, CMD_FORMAT, format_payload(environment)); !sent) {
        return sent;
    }
    // Any well-formed reply acknowledges; its code is not examined: the
    // record read afterwards tells whether the format took.
    auto reply = read_reply(*link);
    if (!reply)
        return std::move(reply).take_error();
    return {};
}

Status send_format(const serial::Connector& connector, const std::string& port,
                   const BoardEnvironment& environment, const SilenceCheck& silence_check) {
    std::string last_failure;
    bool checked = !silence_check;
    for (int attempt = 0; attempt < FORMAT_ATTEMPTS; ++attempt) {
        auto done = format_once(connector, port, environment);
        if (done)
            return done;
        last_failure = done.error();
        if (!checked && last_failure == TEXT_NO_FRAME) {
            checked = true;
            if (auto known = silence_check(); !known)
                return known;
        }
        connector.clock->sleep_for(RETRY_PAUSE);
    }
    return fail(last_failure);
}

}  // namespace

Result<BoardInfo> format_board(const serial::Connector& connector, const std::string& port,
                               const BoardEnvironment& environment,
                               const SilenceCheck& silence_check) {
    if (auto sent = send_format(connector, port, environment, silence_check); !sent)
        return std::move(sent).take_error();
    // Not retried: a format the board acknowledged but did not apply would
    // only be refused again.
    auto after = read_board_info(connector, port, Listing::Required);
    if (!after)
        return fail(FORMAT_UNCONFIRMED_TEXT + after.error());
    if (auto confirmed = confirm_format(*after); !confirmed)
        return std::move(confirmed).take_error();
    return after;
}

}  // namespace tovexa::board
