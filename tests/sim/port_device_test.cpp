/*
 * Tests for the simulated port device and the connector built around it: a port is held by one
 * device at a time, port names are routed to their own boards or to a fallback opener, and reads,
 * slow replies, DTR resets and paced lines all spend time on the manual clock. Opening a device
 * needs the board, the clock, a baud rate and a pacing flag. Every wait advances the manual clock,
 * so the tests compare exact durations instead of sleeping.
 */
#include "sim_fixture.h"

namespace tovexa::sim::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(SimFixture, APortIsHeldByOneDeviceAtATime) {
    auto first = SimulatedPortDevice::open(board, clock, serial::BOARD_BAUD, false);
    ASSERT_TRUE(first);
    auto second = SimulatedPortDevice::open(board, clock, serial::BOARD_BAUD, false);
    ASSERT_FALSE(second);
    // While the first device is open, a second open on the same board fails with the busy error
    // text.
    EXPECT_EQ(second.error(), "Device or resource busy");
    // Destroying the first device releases the board's port, so the next open succeeds.
    first->reset();
    EXPECT_TRUE(SimulatedPortDevice::open(board, clock, serial::BOARD_BAUD, false));
}

TEST_F(SimFixture, TheConnectorKnowsOnlyTheSimulatedPort) {
    // The fixture's connector has no fallback opener, so any name that is not the simulated port
    // fails as a missing file.
    auto device = connector.open_device("/dev/ttyUSB0", serial::BOARD_BAUD);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error(), "No such file or directory");
    EXPECT_TRUE(connector.open_device(SIMULATED_PORT_NAME, serial::BOARD_BAUD));
}

// Port names index into the list of boards. Any other name, including a well-formed simulated name
// past the end of the list, goes to the fallback opener. Here the fallback fails with the port's
// name, so each error shows which path was taken.
TEST(SeveralBoards, EachPortReachesItsOwnBoardAndOtherNamesGoOn) {
    serial::ManualClock clock;
    SimulatedBoards boards{std::make_shared<SimulatedBoard>(), std::make_shared<SimulatedBoard>()};
    boards[1]->set_identity({.serial = "KXV-SECOND"});
    auto connector = simulated_connector(
        boards, clock, false,
        [](const std::string& port, std::uint32_t) -> Result<std::unique_ptr<serial::PortDevice>> {
            return fail("system port " + port);
        });

    // Board 1 is read before board 0 to show that each name reaches its own board, whatever the
    // order.
    auto second = board::read_board_info(connector, simulated_port_name(1));
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->serial, "KXV-SECOND");
    auto first = board::read_board_info(connector, simulated_port_name(0));
    ASSERT_TRUE(first) << first.error();
    // Board 0 was given no identity, so it reports the serial a SimulatedBoard starts with.
    EXPECT_EQ(first->serial, "KXV-A4611C98");

    EXPECT_EQ(connector.open_device("/dev/ttyUSB0", serial::BOARD_BAUD).error(),
              "system port /dev/ttyUSB0");
    // Index 2 has the form of a simulated name, but only two boards exist, so it reaches the
    // fallback.
    EXPECT_EQ(connector.open_device(simulated_port_name(2), serial::BOARD_BAUD).error(),
              "system port " + simulated_port_name(2));
    for (std::size_t k : {0u, 1u})
        EXPECT_TRUE(connector.is_simulated(simulated_port_name(k))) << k;
    // The connector's check depends on how many boards it holds, not only on the form of the name.
    EXPECT_FALSE(connector.is_simulated(simulated_port_name(2)));
    EXPECT_FALSE(connector.is_simulated("/dev/ttyUSB0"));
}

TEST(SeveralBoards, EveryPortThatTheVariableMayAskForIsKnownAsSimulated) {
    EXPECT_TRUE(is_simulated_port_name(SIMULATED_PORT_NAME));
    // Checks only the form of the name: indices 0 to MAX_SIMULATED_BOARDS - 1 are accepted and the
    // next one is not.
    EXPECT_TRUE(is_simulated_port_name(simulated_port_name(MAX_SIMULATED_BOARDS - 1)));
    EXPECT_FALSE(is_simulated_port_name(simulated_port_name(MAX_SIMULATED_BOARDS)));
    EXPECT_FALSE(is_simulated_port_name("/dev/cu.wchusbserial1420"));
}

TEST_F(SimFixture, ASilentReadWaitsTheWholeTimeout) {
    auto device = SimulatedPortDevice::open(board, clock, serial::BOARD_BAUD, false);
    ASSERT_TRUE(device);
    std::array<std::uint8_t, 4> buffer{};
    // Nothing is pending, so the read returns 0 bytes after advancing the clock by the full
    // timeout.
    auto n = (*device)->read_some(buffer, 1500ms);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0u);
    EXPECT_EQ(clock.elapsed(), 1500ms);
}

TEST_F(SimFixture, ALateReplyIsWaitedForOnlyUntilItArrives) {
    Faults faults;
    // Delays every reply by 3 s. The test then passes only if LONG_TIMEOUT is at least that long.
    faults.slow = ALWAYS;
    faults.slow_delay = 3s;
    board->set_faults(faults);
    auto link = open_application();
    link.set_timeout(serial::LONG_TIMEOUT);
    const auto before = clock.now();
    auto reply = ask(link, board::CMD_INFO, {});
    ASSERT_TRUE(reply) << reply.error();
    // The clock moves by the 3 s delay alone, not by the rest of the timeout.
    EXPECT_EQ(clock.now() - before, 3s);
}

TEST_F(SimFixture, AssertingDtrLosesWhatHadNotLeftYet) {
    auto link = open_application();
    Bytes payload(board::FORMAT_GUARD.begin(), board::FORMAT_GUARD.end());
    payload.resize(10, 0x01);
    ASSERT_TRUE(board::send_request(link, board::CMD_FORMAT, payload));  // answered in 2 s
    // Asserting DTR before the reply is due resets the board, so the reply never leaves it.
    ASSERT_TRUE(link.set_dtr(true));
    link.set_timeout(5s);
    auto byte = link.read_byte();
    ASSERT_TRUE(byte);
    // An empty byte means the 5 s read timed out with nothing received.
    EXPECT_FALSE(*byte);
}

TEST(PacedPort, BothDirectionsTakeTheirLineTime) {
    serial::ManualClock clock;
    auto board = std::make_shared<SimulatedBoard>();
    // The third argument turns on pacing, so each byte costs its line time on the clock.
    auto connector = simulated_connector(board, clock, true);
    auto link = board::open_board_link(connector, SIMULATED_PORT_NAME, false);
    ASSERT_TRUE(link) << link.error();

    const auto before = clock.now();
    ASSERT_TRUE(board::send_request(*link, board::CMD_INFO));
    auto reply = board::read_reply(*link);
    ASSERT_TRUE(reply) << reply.error();
    // 10 bits per byte at 1 500 000 baud: 6666 ns a byte, 7 out and the frame back.
    const std::size_t bytes = 7 + reply->payload.size() + 7;
    // 6666 ns is the per-byte time rounded down, so the total is the byte count times that figure.
    EXPECT_EQ(clock.now() - before, bytes * 6666ns);
}

}  // namespace
}  // namespace tovexa::sim::testing
