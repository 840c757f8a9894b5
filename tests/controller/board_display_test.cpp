/*
 * Checks what the window shows after the controller reads a board found on one USB port. Each case
 * sets the fake board's record, asks for discovery, and pumps the event loop until the window
 * reports its info ready. It then compares the sound list, memory gauge, memory text and device
 * line, and checks that the reading reset any earlier status. A failed reading instead empties the
 * board display while keeping the device marked as connected.
 */
#include "app/controller/controller_texts.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

// The only port the fake lists, so discovery always reads this one.
const PortEntry PROGRAMMER = usb_port("/dev/cu.wchusbserial1", 0x1A86, 0x7523, "TOVEX");

// A sound entry with just a name and a size in bytes.
board::SoundEntry sound(std::string name, std::uint32_t size) {
    board::SoundEntry entry;
    entry.name = std::move(name);
    entry.size = size;
    return entry;
}

// One record to display, with the sound lines, gauge fraction and texts it must produce.
struct DisplayCase {
    const char* why;
    board::BoardInfo info;
    QStringList sounds;
    float fraction;
    const char* memory_text;
    const char* device_status;
};

// A board record with its serial, used and total block counts, and sounds.
board::BoardInfo record(std::string serial, std::uint32_t used, std::uint32_t total,
                        std::vector<board::SoundEntry> sounds) {
    board::BoardInfo info;
    info.serial = std::move(serial);
    info.used_blocks = used;
    info.total_blocks = total;
    info.sound_entries = std::move(sounds);
    return info;
}

class BoardDisplayTest : public ControllerTest,
                         public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(BoardDisplayTest, ShowsTheRecord) {
    const DisplayCase& c = GetParam();
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    board->info = c.info;
    // A stale outcome, set so the test can see the new reading replace it.
    window.set_status_kind(3);
    window.set_status_text("Erreur : avant");

    controller->discover_board();
    // The reading runs on a worker and posts to the UI thread, so events are pumped; ASSERT stops
    // the test when pump_until reports false.
    ASSERT_TRUE(pump_until([&] { return window.info_ready(); }));

    EXPECT_EQ(window.sounds(), c.sounds);
    EXPECT_EQ(window.sound_count(), c.sounds.size());
    // Exact float comparison: each expected fraction is written as the same division, used over
    // total.
    EXPECT_EQ(window.memory_fraction(), c.fraction);
    EXPECT_EQ(window.memory_text(), q(c.memory_text));
    EXPECT_EQ(window.device_status(), q(c.device_status));
    EXPECT_EQ(window.status_kind(), 0) << "a new reading clears the old outcome";
    EXPECT_EQ(window.status_text(), q(ui::INITIAL_STATUS_TEXT));
}

// The texts imply 4096-byte blocks with a partial block counted whole, at about 0.0617 s each.
// 56*4096+100 bytes take 57 blocks, shown as 3.5 s, and 2042 blocks give 126 s in all. Free time
// never goes below 0, and the gauge is 0 when the total is 0.
INSTANTIATE_TEST_SUITE_P(
    Discovery, BoardDisplayTest,
    ::testing::Values(
        DisplayCase{"typical board, whole and partial blocks",
                    record("KXV-A4611C98", 104, 2042,
                           {sound("FT0019_H14.wav", 56 * 4096 + 100), sound("b.wav", 41 * 4096)}),
                    {"FT0019_H14.wav  ·  3.5 s", "b.wav  ·  2.5 s"},
                    104.0f / 2042.0f,
                    "Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)",
                    "Bruiteur KXV-A4611C98 · 2 son(s)"},
        DisplayCase{"a sound under one block takes one",
                    record("S", 1, 100, {sound("x", 4095)}),
                    {"x  ·  0.1 s"},
                    0.01f,
                    "Mémoire : 0.1 s utilisées · 6.1 s disponibles (6 s au total)",
                    "Bruiteur S · 1 son(s)"},
        DisplayCase{"a total of 0 blocks gives an empty gauge",
                    record("S", 0, 0, {}),
                    {},
                    0.0f,
                    "Mémoire : 0.0 s utilisées · 0.0 s disponibles (0 s au total)",
                    "Bruiteur S · 0 son(s)"},
        DisplayCase{"more used than in all: nothing free, gauge past full",
                    record("S", 10, 5, {}),
                    {},
                    2.0f,
                    "Mémoire : 0.6 s utilisées · 0.0 s disponibles (0 s au total)",
                    "Bruiteur S · 0 son(s)"},
        DisplayCase{"the serial keeps its spaces",
                    record("  SN 7 ", 0, 10, {}),
                    {},
                    0.0f,
                    "Mémoire : 0.0 s utilisées · 0.6 s disponibles (1 s au total)",
                    "Bruiteur   SN 7  · 0 son(s)"}),
    ByWhy{});

// The window starts out showing a previous reading and a success message, so the test can see both
// cleared.
TEST_F(ControllerTest, FailedReadingEmptiesTheBoardDisplayButKeepsTheDevice) {
    board->ports = std::vector<PortEntry>{PROGRAMMER};
    board->info = fail("timeout: aucune réponse");
    // The same board read again: its display stays until the failure.
    window.set_port_name("/dev/cu.wchusbserial1");
    window.set_sounds({"old  ·  1.0 s"});
    window.set_sound_count(1);
    window.set_memory_fraction(0.4f);
    window.set_memory_text("Mémoire : old");
    window.set_status_kind(2);
    window.set_status_text("Son écrit avec succès.");

    controller->discover_board();
    // Waits on the device line, since after a failure info_ready never turns true.
    ASSERT_TRUE(pump_until([&] { return window.device_status().startsWith(q(TEXT_READ_FAILED)); }));

    EXPECT_FALSE(window.info_ready());
    EXPECT_TRUE(window.sounds().isEmpty());
    EXPECT_EQ(window.memory_fraction(), 0.0f);
    EXPECT_EQ(window.memory_text(), "Mémoire : —");
    EXPECT_EQ(window.device_status(),
              "Détecté mais lecture des infos échouée : timeout: aucune réponse");
    // The port was found; only its reading failed.
    EXPECT_TRUE(window.device_connected());
    // The new reading made the last outcome stale.
    EXPECT_EQ(window.status_kind(), ui::STATUS_NEUTRAL);
    EXPECT_EQ(window.status_text(), q(ui::INITIAL_STATUS_TEXT));
}

}  // namespace
}  // namespace tovexa::app::testing
