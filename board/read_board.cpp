#include "board/frame.h"
#include "board/operations.h"
#include "board/records.h"

namespace tovexa::board {
namespace {

Result<BoardInfo> read_once(const serial::Connector& connector, const std::string& port) {
    auto link = open_board_link(connector, port, false);
    if (!link)
        return std::move(link).take_error();
    return read_record(*link);
}

}  // namespace

Result<BoardInfo> read_record(serial::SerialLink& link) {
    if (auto sent = send_request(link, CMD_INFO); !sent)
        return std::move(sent).take_error();
    auto reply = read_reply(link);
    if (!reply)
        return std::move(reply).take_error();

    BoardInfo info = decode_info(reply->payload);
    // A listing that fails or comes back empty gets one more chance after a
    // drain; it never fails the reading.
    if (auto listed = list_sounds(link); listed)
        info.sound_entries = std::move(*listed);
    if (info.sound_entries.empty()) {
        serial::drain_input(link);
        if (auto listed = list_sounds(link); listed)
            info.sound_entries = std::move(*listed);
    }
    return info;
}

Result<BoardInfo> read_board_info(const serial::Connector& connector, const std::string& port) {
    std::string last_failure;
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        auto info = read_once(connector, port);
        if (info)
            return info;
        last_failure = info.error();
        connector.clock->sleep_for(RETRY_PAUSE);
    }
    return fail(last_failure);
}

}  // namespace tovexa::board
