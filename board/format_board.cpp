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
    // Any well-formed reply acknowledges; its code is not examined.
    auto reply = read_reply(*link);
    if (!reply)
        return std::move(reply).take_error();
    return {};
}

}  // namespace

Status format_board(const serial::Connector& connector, const std::string& port,
                    const BoardEnvironment& environment) {
    std::string last_failure;
    for (int attempt = 0; attempt < FORMAT_ATTEMPTS; ++attempt) {
        auto done = format_once(connector, port, environment);
        if (done)
            return done;
        last_failure = done.error();
        connector.clock->sleep_for(RETRY_PAUSE);
    }
    return fail(last_failure);
}

}  // namespace tovexa::board
