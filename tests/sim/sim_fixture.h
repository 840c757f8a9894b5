#pragma once
// A simulated board reached through its own port device on a manual clock.

#include <gtest/gtest.h>

#include "board/frame.h"
#include "board/operations.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::sim::testing {
namespace {

// Table rows print as their reason in test names and failures.
template <typename Case>
requires requires(const Case& c) {
    c.why;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

}  // namespace

struct SimFixture : ::testing::Test {
    serial::ManualClock clock;
    std::shared_ptr<SimulatedBoard> board = std::make_shared<SimulatedBoard>();
    serial::Connector connector = simulated_connector(board, clock, false);

    // A link on which the application has started and been drained.
    serial::SerialLink open_application() {
        auto link = board::open_board_link(connector, SIMULATED_PORT_NAME, false);
        EXPECT_TRUE(link) << (link ? "" : link.error());
        return std::move(*link);
    }
    Result<board::BoardFrame> ask(serial::SerialLink& link, std::uint8_t code, Bytes payload) {
        if (auto sent = board::send_request(link, code, payload); !sent) {
            return std::move(sent).take_error();
        }
        return board::read_reply(link);
    }
};

}  // namespace tovexa::sim::testing
