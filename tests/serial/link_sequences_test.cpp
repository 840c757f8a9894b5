/*
 * Checks the serial link's modem-line reset sequences, its input draining and its opening, against
 * a scripted device. The fixture opens one link at BOARD_BAUD through a scripted connector that
 * shares a ManualClock and a ScriptedState. The state records each line change with the clock's
 * time and can be made to fail, or to keep sending bytes. The clock advances by each wait instead
 * of sleeping, so elapsed() gives exact durations.
 */
#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "scripted_device.h"
#include "serial/serial_link.h"

namespace tovexa::serial {
namespace {

struct LinkFixture : ::testing::Test {
    ManualClock clock;
    testing::ScriptedState state;
    SerialLink link =
        std::move(*open_link(testing::scripted_connector(state, clock), "/dev/x", BOARD_BAUD));
};

TEST_F(LinkFixture, ResetSequencesKeepTheirOrderAndWaits) {
    ASSERT_TRUE(reset_to_application(link));
    // The last line change is at 70 ms, but the clock reads 120 ms. The sequence therefore waits
    // another 50 ms after releasing DTR.
    EXPECT_EQ(state.line_events, (std::vector<std::string>{"DTR+@0ms", "RTS-@20ms", "DTR-@70ms"}));
    EXPECT_EQ(clock.elapsed(), 120ms);

    state.line_events.clear();
    ASSERT_TRUE(reset_to_bootloader(link));
    // The bootloader sequence starts at 120 ms because the clock is not reset between the two
    // sequences.
    EXPECT_EQ(state.line_events,
              (std::vector<std::string>{"RTS+@120ms", "DTR+@120ms", "DTR-@130ms", "RTS-@140ms"}));
}

TEST_F(LinkFixture, AFailingLineStopsTheSequenceWithItsText) {
    state.fail_line = "Input/output error";
    auto status = reset_to_application(link);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Input/output error");
    // The first line change already fails. The sequence returns that text and makes none of its
    // waits.
    EXPECT_EQ(clock.elapsed(), 0ms);
}

TEST_F(LinkFixture, DrainSwallowsPendingBytesAndRestoresTheTimeout) {
    state.feed(std::string(700, 'x'));
    link.set_timeout(LONG_TIMEOUT);
    drain_input(link);
    EXPECT_TRUE(state.input.empty());
    EXPECT_EQ(link.timeout(), DEFAULT_TIMEOUT);
    // All 700 bytes are swallowed. The LONG_TIMEOUT set before the drain is replaced by
    // DEFAULT_TIMEOUT, not restored to the earlier value.
    EXPECT_EQ(clock.elapsed(), DRAIN_TIMEOUT);  // the one silent read that ends it
}

TEST_F(LinkFixture, DrainGivesUpOnAPortThatNeverFallsSilent) {
    // Bounds the test in case the drain never returns while the device keeps sending a byte every
    // millisecond.
    const testing::AlarmGuard guard(10);
    state.babble = "x";
    state.babble_every = 1ms;
    drain_input(link);
    EXPECT_LE(clock.elapsed(), DRAIN_LIMIT + DRAIN_TIMEOUT);
    EXPECT_EQ(link.timeout(), DEFAULT_TIMEOUT);
}

TEST(OpenLink, WrapsTheDeviceFailureWithThePortName) {
    ManualClock clock;
    // A connector whose device opening always fails. open_link must add the port name in front of
    // the device's text.
    Connector connector{
        [](const std::string&, std::uint32_t) -> Result<std::unique_ptr<PortDevice>> {
            return fail("No such file or directory");
        },
        &clock};
    auto link = open_link(connector, "/dev/cu.missing", BOARD_BAUD);
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "ouverture /dev/cu.missing échouée: No such file or directory");
}

}  // namespace
}  // namespace tovexa::serial
