// Writing packed pages against the simulated board: the record read before
// the header refuses what may not be written, the record read after the end
// confirms what the board stored.

#include <gtest/gtest.h>

#include "board/frame.h"
#include "board/upload_pages.h"
#include "board_tables.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::board {
namespace {

// The port name the simulated connector answers to.
const std::string PORT = sim::SIMULATED_PORT_NAME;

// Only these three requests write a sound; info and entry readings leave the board as it was, so
// counting these codes tells whether the board was touched.
bool changes_the_board(std::uint8_t code) {
    return code == CMD_SOUND_BEGIN || code == CMD_SOUND_DATA || code == CMD_SOUND_END;
}

// Each test gets a fresh simulated board behind a manual clock; the connector opens it under PORT.
struct PagesFixture : ::testing::Test {
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(board, clock, false);
    // Runs when the last page has gone out, before the end request.
    std::function<void()> on_last_page;

    Result<BoardInfo> write(const std::string& name, std::size_t pages) {
        // Default pages: their contents do not matter here, only their count.
        const std::vector<audio::SoundPage> packed(pages);
        // The progress callback fires on_last_page at 100 percent, so a test can set faults
        // between the last data page and the end request.
        return upload_pages(connector, PORT, name, packed, [this](std::uint8_t percent) {
            if (percent == 100 && on_last_page)
                on_last_page();
        });
    }
    // Preloads the board directly, so these sounds appear in no received request. ASSERT_TRUE only
    // leaves this helper when it fails.
    void store(std::size_t count, std::uint32_t size = 4096) {
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_TRUE(board->store_sound({"S" + std::to_string(i), size, 0, SOUND_KIND}));
    }
    std::size_t count(std::uint8_t code) const {
        std::size_t n = 0;
        for (const auto& r : board->received())
            n += r.code == code;
        return n;
    }
    std::size_t board_changes() const {
        std::size_t n = 0;
        for (const auto& r : board->received())
            n += changes_the_board(r.code);
        return n;
    }
};

struct RefusalCase {
    const char* why;
    std::size_t sounds;
    std::uint32_t size_each;
    std::size_t pages;
    std::string error;
};

class WriteRefusals : public PagesFixture, public ::testing::WithParamInterface<RefusalCase> {};

// The refusal must come from the single info reading, with no write request sent and the stored
// sounds unchanged.
TEST_P(WriteRefusals, LeaveTheBoardUntouchedAfterReadingIt) {
    const auto& c = GetParam();
    store(c.sounds, c.size_each);
    auto written = write("refuse.wav", c.pages);
    ASSERT_FALSE(written) << c.why;
    EXPECT_EQ(written.error(), c.error) << c.why;
    EXPECT_EQ(count(CMD_INFO), 1u) << c.why << ": refused from the record read first";
    EXPECT_EQ(board_changes(), 0u) << c.why;
    EXPECT_EQ(board->sounds().size(), c.sounds) << c.why;
}

// Three one-block sounds leave ample room, so the first refusal is for the count alone.
INSTANTIATE_TEST_SUITE_P(
    Board, WriteRefusals,
    ::testing::Values(
        RefusalCase{"a board with three sounds", 3, 4096, 1,
                    "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."},
        // Two sounds leave 2042 − 2 × 1020 = 2 blocks; 32 pages (8416 bytes) need 3.
        RefusalCase{"longer than the free memory", 2, 1020 * 4096, 32,
                    "son trop long : 0.2 s pour 0.1 s libres"}));

TEST_F(PagesFixture, ASoundThatFitsTheLastFreeBlocksIsWrittenAndConfirmed) {
    store(2, 1020 * 4096);
    // The board has 2 blocks left, and this fills them exactly, so used equals total afterwards.
    auto written = write("juste.wav", 31);  // 256 + 31 × 255 = 8161 bytes: 2 blocks
    ASSERT_TRUE(written) << written.error();
    ASSERT_EQ(written->sound_entries.size(), 3u);
    EXPECT_EQ(written->sound_entries.back().size, 8161u);
    EXPECT_EQ(written->used_blocks, written->total_blocks);
    EXPECT_EQ(board->starts(), 2u) << "the write's reading and the confirming one";
}

struct ConfirmCase {
    const char* why;
    // Captureless lambdas convert to this pointer.
    void (*set)(sim::Faults&);
    std::string error;
};

class UnconfirmedWrites : public PagesFixture, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(UnconfirmedWrites, FailWithWhatWasSeen) {
    const auto& c = GetParam();
    // Two stored sounds, hence "il liste toujours 2 sons" in the messages.
    store(2);
    on_last_page = [&] {
        sim::Faults faults;
        c.set(faults);
        board->set_faults(faults);
    };
    auto written = write("perdu.wav", 3);
    ASSERT_FALSE(written) << c.why;
    EXPECT_EQ(written.error(), c.error) << c.why;
    // A failure after the end request does not resend the header.
    EXPECT_EQ(count(CMD_SOUND_BEGIN), 1u) << c.why << ": never sent again";
}

// A forgotten sound and a refused end give the same message, because the confirming listing still
// shows two sounds. Silence on the info or entry reading after the end gives the "sent but not
// confirmed" message with NO_MAGIC appended.
INSTANTIATE_TEST_SUITE_P(
    Board, UnconfirmedWrites,
    ::testing::Values(
        ConfirmCase{"the end acknowledged, nothing stored",
                    [](sim::Faults& f) { f.forget_sound = 1; },
                    "le bruiteur n'a pas enregistré le son (il liste toujours 2 sons)"},
        ConfirmCase{"the reading afterwards fails",
                    [](sim::Faults& f) {
                        f.silence = sim::ALWAYS;
                        f.only_command = CMD_INFO;
                    },
                    "le son a été envoyé mais n'a pas pu être confirmé : " + NO_MAGIC},
        ConfirmCase{"the board refuses the end",
                    [](sim::Faults& f) {
                        f.refuse = 1;
                        f.refused_command = CMD_SOUND_END;
                    },
                    "le bruiteur n'a pas enregistré le son (il liste toujours 2 sons)"},
        ConfirmCase{"the sounds cannot be listed afterwards",
                    [](sim::Faults& f) {
                        f.silence = sim::ALWAYS;
                        f.only_command = CMD_SOUND_ENTRY;
                    },
                    "le son a été envoyé mais n'a pas pu être confirmé : " + NO_MAGIC}));

struct UnlistedCase {
    const char* why;
    void (*set)(sim::Faults&);
    std::string error;
};

class UnlistedBeforeAWrite : public PagesFixture,
                             public ::testing::WithParamInterface<UnlistedCase> {};

TEST_P(UnlistedBeforeAWrite, StopsTheWriteBeforeItsHeader) {
    // Three sounds stored: an empty list taken for the truth would let a
    // fourth one through.
    store(3);
    // Faults are set before the write, so the listing taken before the header is the one that
    // fails.
    sim::Faults faults;
    GetParam().set(faults);
    board->set_faults(faults);
    auto written = write("quatre.wav", 1);
    ASSERT_FALSE(written) << GetParam().why;
    EXPECT_EQ(written.error(), GetParam().error) << GetParam().why;
    EXPECT_EQ(board_changes(), 0u) << GetParam().why;
    EXPECT_EQ(board->sounds().size(), 3u) << GetParam().why;
}

// Unanswered and refused listings fail with different errors, and neither is taken for an empty
// list.
INSTANTIATE_TEST_SUITE_P(Board, UnlistedBeforeAWrite,
                         ::testing::Values(UnlistedCase{"the listing goes unanswered",
                                                        [](sim::Faults& f) {
                                                            f.silence = sim::ALWAYS;
                                                            f.only_command = CMD_SOUND_ENTRY;
                                                        },
                                                        NO_MAGIC},
                                           // A refusal is no end of the list.
                                           UnlistedCase{"the listing is refused",
                                                        [](sim::Faults& f) {
                                                            f.refuse = sim::ALWAYS;
                                                            f.refused_command = CMD_SOUND_ENTRY;
                                                        },
                                                        REFUSED_LISTING}));

struct NameCase {
    const char* why;
    std::string sent;
    std::string listed;
};

class KeptNames : public PagesFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(KeptNames, AreConfirmedAsTheBoardListsThem) {
    const auto& c = GetParam();
    // Empty board, one page: only the name is under test.
    auto written = write(c.sent, 1);
    ASSERT_TRUE(written) << c.why << ": " << written.error();
    ASSERT_EQ(written->sound_entries.size(), 1u);
    EXPECT_EQ(written->sound_entries[0].name, c.listed) << c.why;
}

// Names are cut to 16 bytes. In the last case the 15 ASCII bytes leave room for only the first
// byte of é, so the whole character is dropped.
INSTANTIATE_TEST_SUITE_P(
    Board, KeptNames,
    ::testing::Values(NameCase{"longer than 16 bytes", "un_nom_bien_trop_long.wav",
                               "un_nom_bien_trop"},
                      NameCase{"UTF-8 read back as UTF-8", "\xC3\xA9t\xC3\xA9.wav",
                               "\xC3\xA9t\xC3\xA9.wav"},
                      NameCase{"the 16th byte cuts a character, which is dropped",
                               "abcdefghijklmno\xC3\xA9", "abcdefghijklmno"}));

}  // namespace
}  // namespace tovexa::board
