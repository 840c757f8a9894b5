// How long a full flash takes on a line paced at 115 200 baud, beside the
// least it could take: every byte's line time both ways, plus the waits the
// job and the bootloader impose.

#include <gtest/gtest.h>

#include <cstdio>

#include "firmware/firmware_image.h"
#include "firmware/firmware_job.h"
#include "recording_connector.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::firmware {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr double BYTES_PER_SECOND = 115200.0 / 10;  // 8N1
constexpr auto RESET_WAITS = 20ms + 120ms;          // into the bootloader, back to the application
constexpr auto ERASE_WAIT = 8 * sim::ISP_SECTOR_ERASE_DELAY;
constexpr double ALLOWED_OVER_FLOOR = 0.05;

struct Measured {
    Seconds taken;
    Seconds floor;
};

// The built-in image, compared after each copy or, as for a read-protected
// image, not.
Measured measure(serial::Clock& clock, bool compared) {
    auto board = std::make_shared<sim::SimulatedBoard>("", sim::isp_bootloader_factory());
    testing::Traffic traffic;
    const auto connector =
        testing::recording(sim::simulated_connector(board, clock, /*paced=*/true), traffic);
    auto image = check_image(firmware_image_text());
    EXPECT_TRUE(image);
    image->read_protected = !compared;
    const auto start = clock.now();
    const Status status = write_image(connector, sim::SIMULATED_PORT_NAME, nullptr, *image);
    const auto taken = clock.now() - start;
    EXPECT_TRUE(status) << (status ? "" : status.error());
    EXPECT_EQ(board->running(), sim::Program::Application);

    const double wire_bytes = static_cast<double>(traffic.written.size() + traffic.read_bytes);
    const Seconds floor = Seconds(wire_bytes / BYTES_PER_SECOND) + RESET_WAITS + ERASE_WAIT;
    std::printf(
        "full flash, %s: %.3f s for a floor of %.3f s (%zu bytes sent, %zu received, "
        "%.1f %% over)\n",
        compared ? "compared" : "not compared", Seconds(taken).count(), floor.count(),
        traffic.written.size(), traffic.read_bytes,
        100.0 * (Seconds(taken).count() / floor.count() - 1.0));
    return {Seconds(taken), floor};
}

TEST(FlashTiming, FullFlashStaysNearTheLineFloor) {
    serial::ManualClock clock;
    const Measured m = measure(clock, true);
    EXPECT_LE(m.taken.count(), m.floor.count() * (1 + ALLOWED_OVER_FLOOR));
    EXPECT_GE(m.taken.count(), m.floor.count() * 0.999) << "the floor is a floor";
}

// The compares must cost no more than a few dozen bytes a unit: the flash
// with them stays near the floor of the flash without them.
TEST(FlashTiming, ComparesStayNearTheUncomparedFloor) {
    serial::ManualClock plain_clock;
    serial::ManualClock compared_clock;
    const Measured plain = measure(plain_clock, false);
    const Measured compared = measure(compared_clock, true);
    std::printf("compared flash: %.3f s, %.3f times the uncompared floor of %.3f s\n",
                compared.taken.count(), compared.taken.count() / plain.floor.count(),
                plain.floor.count());
    EXPECT_LE(compared.taken.count(), plain.floor.count() * (1 + ALLOWED_OVER_FLOOR));
}

// The same on the real clock; run by hand (--gtest_also_run_disabled_tests),
// since a loaded machine makes any real-time bound flaky.
TEST(FlashTiming, DISABLED_FullFlashOnTheRealClock) {
    const Measured m = measure(serial::steady_clock(), true);
    EXPECT_LE(m.taken.count(), m.floor.count() * (1 + ALLOWED_OVER_FLOOR));
}

}  // namespace
}  // namespace tovexa::firmware
