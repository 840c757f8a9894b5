/*
 * Checks bootloader_answers against a simulated board built with an ISP bootloader, one table row
 * per board state. Each row may change the board's flash or faults, then states whether the probe
 * must get an answer and which program the board must be left running. Every run must also stay
 * within a bound on the manual clock. A separate test gives a port name the connector does not
 * serve.
 */
#include "firmware/bootloader_probe.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/isp_bootloader.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::firmware {
namespace {

using namespace std::chrono_literals;

// One row: prepare may be empty and changes the board before the probe, bootloader holds the
// faults of the ISP bootloader the board is built with, answers is the expected result and
// left_running the program expected after the probe.
struct ProbeCase {
    const char* why;
    std::function<void(sim::SimulatedBoard&)> prepare;
    sim::IspFaults bootloader;
    bool answers;
    sim::Program left_running;
    // GoogleTest prints the parameter through this, so a failing case is shown by its why text.
    friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.why; }
};

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, OnlyAPartWithoutValidCodeAnswersAfterARestartIntoItsApplication) {
    const ProbeCase& c = GetParam();
    serial::ManualClock clock;
    auto board =
        std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory(c.bootloader));
    if (c.prepare)
        c.prepare(*board);
    const auto connector = sim::simulated_connector(board, clock, /*paced=*/true);

    EXPECT_EQ(bootloader_answers(connector, sim::SIMULATED_PORT_NAME), c.answers) << c.why;
    EXPECT_EQ(board->running(), c.left_running) << c.why;
    // Restart, drain, and at most the reply's 1.5 s time-out.
    EXPECT_LE(clock.elapsed(), 1.8s) << c.why;
}

void erase(sim::SimulatedBoard& board) {
    board.edit_flash([](sim::Bytes& flash) { std::fill(flash.begin(), flash.end(), 0xFF); });
}

sim::IspFaults silent_bootloader() {
    sim::IspFaults faults;
    faults.silent = true;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    ::testing::Values(
        ProbeCase{"a board running its application", {}, {}, false, sim::Program::Application},
        ProbeCase{"an application that answers nothing",
                  [](sim::SimulatedBoard& b) { b.set_faults({.silence = sim::ALWAYS}); },
                  {},
                  false,
                  sim::Program::Application},
        ProbeCase{"an erased flash", erase, {}, true, sim::Program::Bootloader},
        ProbeCase{"units written above a missing vector table",
                  [](sim::SimulatedBoard& b) {
                      b.edit_flash([](sim::Bytes& flash) {
                          // Only the first 1 024 bytes are blanked, so the vector table is gone
                          // while the bytes above stay; the bootloader is still expected to
                          // answer.
                          std::fill(flash.begin(), flash.begin() + 1024, 0xFF);
                      });
                  },
                  {},
                  true,
                  sim::Program::Bootloader},
        ProbeCase{"a bootloader that answers nothing", erase, silent_bootloader(), false,
                  sim::Program::Bootloader}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Probe, APortThatCannotBeOpenedSaysNo) {
    serial::ManualClock clock;
    auto board = std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory());
    erase(*board);
    const auto connector = sim::simulated_connector(board, clock, false);
    // The board is erased, so a bootloader that was reached would answer; the false here comes
    // from the port name alone.
    EXPECT_FALSE(bootloader_answers(connector, "/dev/tovexa-no-such-port"));
}

}  // namespace
}  // namespace tovexa::firmware
