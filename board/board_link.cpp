/*
 * Supplies a random source and opens a link to the board: the port is opened at BOARD_BAUD, reset
 * to the application, given SETTLE_WAIT and its input drained before any request; the first
 * failure becomes the result.
 */
#include "board/operations.h"

#include <memory>
#include <random>

namespace tovexa::board {

std::function<std::uint32_t()> BoardEnvironment::system_random() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

Result<serial::SerialLink> open_board_link(const serial::Connector& connector,
                                           const std::string& port, bool long_timeout) {
    auto link = serial::open_link(connector, port, serial::BOARD_BAUD);
    if (!link)
        return link;
    if (auto reset = serial::reset_to_application(*link); !reset) {
        return std::move(reset).take_error();
    }
    link->clock().sleep_for(SETTLE_WAIT);
    serial::drain_input(*link);
    if (long_timeout)
        link->set_timeout(serial::LONG_TIMEOUT);
    return link;
}

}  // namespace tovexa::board
