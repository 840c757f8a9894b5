/*
 * Tests how a SimulatedBoard decides what runs from a sequence of DTR and RTS changes and from
 * whether its flash holds a valid image, how the vector checksum rule is applied, and how a
 * bootloader peer is reached through the port. EchoPeer stands in for the bootloader: it answers
 * with the first flash byte followed by what it received. A parameterised table applies each
 * case's line steps to a fresh board and checks the running program and any bytes the bootloader
 * sent when it started.
 */
#include "sim_fixture.h"

namespace tovexa::sim::testing {
namespace {

using serial::ModemLine;

// Stands in for the bootloader: says hello and echoes what it gets, with
// the first byte of the flash in front.
class EchoPeer final : public Peer {
public:
    // Holds a pointer, so each reply reads the flash as it is at that moment; the board must
    // outlive the peer.
    explicit EchoPeer(SimulatedBoard& board) : board_(&board) {}
    // These bytes come back from set_modem_line at the moment the bootloader starts.
    Bytes start() override { return {'I', 'S', 'P'}; }
    std::vector<Reply> receive(std::span<const std::uint8_t> bytes) override {
        Bytes echo = {board_->flash()[0]};
        echo.insert(echo.end(), bytes.begin(), bytes.end());
        // Sends one reply whose second field is left empty.
        return {Reply{echo, {}}};
    }

private:
    SimulatedBoard* board_;
};

struct Step {
    ModemLine line;
    bool asserted;
};

// `why` names the case in test names and failures. `erase_flash` fills the flash with 0xFF before
// the steps run, leaving no valid image.
struct RestartCase {
    const char* why;
    std::vector<Step> steps;
    bool erase_flash;
    Program expected;
};

constexpr Step DTR_ON{ModemLine::Dtr, true}, DTR_OFF{ModemLine::Dtr, false},
    RTS_ON{ModemLine::Rts, true}, RTS_OFF{ModemLine::Rts, false};

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(Restart, FollowsTheModemLinesAndTheFlash) {
    const auto& c = GetParam();
    // Builds the board with a factory, so a bootloader start creates an EchoPeer bound to this
    // board.
    SimulatedBoard board({}, [](SimulatedBoard& b) { return std::make_unique<EchoPeer>(b); });
    if (c.erase_flash) {
        board.edit_flash([](Bytes& f) { std::fill(f.begin(), f.end(), 0xFF); });
    }
    Bytes started;
    // Applies the steps in order and keeps every byte emitted by any change.
    for (const Step& s : c.steps) {
        const Bytes out = board.set_modem_line(s.line, s.asserted);
        started.insert(started.end(), out.begin(), out.end());
    }
    EXPECT_EQ(board.running(), c.expected) << c.why;
    if (c.expected == Program::Bootloader) {
        EXPECT_EQ(started, (Bytes{'I', 'S', 'P'})) << c.why;
    }
}

// A case reaches the application when DTR is released while RTS is not asserted. It reaches the
// bootloader when RTS is still held at that release. It stays in reset while DTR remains asserted.
// Erased flash sends even the application sequence to the bootloader.
INSTANTIATE_TEST_SUITE_P(
    Lines, Restart,
    ::testing::Values(
        RestartCase{
            "the application sequence", {DTR_ON, RTS_OFF, DTR_OFF}, false, Program::Application},
        RestartCase{"the bootloader sequence",
                    {RTS_ON, DTR_ON, DTR_OFF, RTS_OFF},
                    false,
                    Program::Bootloader},
        RestartCase{
            "DTR asserted holds the chip in reset", {RTS_ON, DTR_ON}, false, Program::Reset},
        RestartCase{"RTS raised after the release changes nothing",
                    {DTR_ON, DTR_OFF, RTS_ON},
                    false,
                    Program::Application},
        RestartCase{"RTS released before the release of reset",
                    {RTS_ON, DTR_ON, RTS_OFF, DTR_OFF},
                    false,
                    Program::Application},
        RestartCase{"no valid image: the boot ROM stays in the bootloader",
                    {DTR_ON, RTS_OFF, DTR_OFF},
                    true,
                    Program::Bootloader}));

TEST(VectorChecksum, NeedsEightWordsSummingToZeroAndAProgrammedFirstWord) {
    Bytes flash = valid_flash_image();
    EXPECT_TRUE(vector_checksum_valid(flash));
    // Byte 28 lies in the eighth word, the checksum word, so flipping one bit breaks the zero sum.
    flash[28] ^= 0x01;
    EXPECT_FALSE(vector_checksum_valid(flash));

    // Seven erased words sum to -7; a checksum word of 7 balances them, but
    // an erased first word means nothing was programmed.
    Bytes erased(SIM_FLASH_SIZE, 0xFF);
    // Read little-endian, bytes 28 to 31 form the word 7.
    erased[28] = 0x07;
    erased[29] = erased[30] = erased[31] = 0x00;
    EXPECT_FALSE(vector_checksum_valid(erased));
}

TEST_F(SimFixture, TheBootloaderPeerSpeaksThroughThePortAndSeesTheFlash) {
    board->set_bootloader_factory([](SimulatedBoard& b) { return std::make_unique<EchoPeer>(b); });
    auto link = serial::open_link(connector, SIMULATED_PORT_NAME, serial::ISP_BAUD);
    ASSERT_TRUE(link);
    // The reset drives the modem lines. The read that follows gets the start bytes, then the echo
    // of "?" with the first flash byte in front.
    ASSERT_TRUE(serial::reset_to_bootloader(*link));
    ASSERT_TRUE(link->write_all("?"));
    std::array<std::uint8_t, 8> got{};
    auto n = link->read_some(got);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(got.begin(), got.begin() + *n),
              std::string("ISP") + char(valid_flash_image()[0]) + "?");
}

TEST_F(SimFixture, WithoutABootloaderTheBoardStaysSilent) {
    auto link = serial::open_link(connector, SIMULATED_PORT_NAME, serial::ISP_BAUD);
    ASSERT_TRUE(link);
    // The fixture's board has no bootloader factory, so the reset starts nothing that could
    // answer.
    ASSERT_TRUE(serial::reset_to_bootloader(*link));
    ASSERT_TRUE(link->write_all("?"));
    auto byte = link->read_byte();
    ASSERT_TRUE(byte);
    EXPECT_FALSE(*byte);
}

TEST_F(SimFixture, ClosingThePortLetsAChipHeldInResetStartItsApplication) {
    {
        auto link = serial::open_link(connector, SIMULATED_PORT_NAME, serial::BOARD_BAUD);
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->set_dtr(true));
        // DTR stays asserted, so the chip is held in reset while the link is open.
        EXPECT_EQ(board->running(), Program::Reset);
    }
    // Destroying the link releases DTR, and with a valid image the application starts.
    EXPECT_EQ(board->running(), Program::Application);
}

}  // namespace
}  // namespace tovexa::sim::testing
