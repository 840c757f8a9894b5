// What a write tells its observer: the sound as the board will list it,
// before any byte of it has gone, and the board's own entry once the
// listing confirms it; nothing for a write refused before its header, no
// confirmation for one the board did not keep.

#include <gtest/gtest.h>

#include <optional>

#include "board/frame.h"
#include "board/sound_fit.h"
#include "board/upload_pages.h"
#include "board_tables.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::board {
namespace {

const std::string PORT = sim::SIMULATED_PORT_NAME;
constexpr DateStamp STAMP = {14, 7, 26, 9};

// Each page its own bytes, so that pages out of order or lost show.
std::vector<audio::SoundPage> numbered_pages(std::size_t count) {
    std::vector<audio::SoundPage> pages(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t b = 0; b < audio::PAGE_BYTES; ++b)
            pages[i][b] = static_cast<std::uint8_t>(i * 31 + b);
    }
    return pages;
}

// What the observer heard, copied out of the call.
struct Heard {
    std::string sent_name;
    std::string stored_name;
    DateStamp stamp{};
    std::size_t place = 0;
    std::uint32_t listed_size = 0;
    std::vector<audio::SoundPage> pages;
    std::string serial;
    std::size_t sound_requests_before = 0;  // header, data or end already received
};

struct ObserverFixture : ::testing::Test {
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(board, clock, false);
    BoardEnvironment environment{[] { return STAMP; }};
    std::optional<Heard> before;
    std::optional<SoundEntry> confirmed;
    std::size_t confirmed_listing = 0;

    WriteObserver observer() {
        WriteObserver o;
        o.before_first_byte = [this](const SoundWrite& w) {
            std::size_t sent = 0;
            for (const auto& r : board->received())
                sent += r.code == CMD_SOUND_BEGIN || r.code == CMD_SOUND_DATA ||
                        r.code == CMD_SOUND_END;
            before = Heard{w.sent_name,     w.stored_name, w.stamp,
                           w.place,         w.listed_size, {w.pages.begin(), w.pages.end()},
                           w.before.serial, sent};
        };
        o.confirmed = [this](const SoundEntry& entry, const BoardInfo& after) {
            confirmed = entry;
            confirmed_listing = after.sound_entries.size();
        };
        return o;
    }
    Result<BoardInfo> write(const std::string& name, const std::vector<audio::SoundPage>& pages) {
        return upload_pages(connector, PORT, name, pages, nullptr, environment, observer());
    }
};

TEST_F(ObserverFixture, HearsTheSoundBeforeItsFirstByteAndItsEntryOnceListed) {
    ASSERT_TRUE(board->store_sound({"deja", 4096, 0, SOUND_KIND}));
    const auto pages = numbered_pages(20);
    auto written = write("un_nom_bien_trop_long.wav", pages);
    ASSERT_TRUE(written) << written.error();

    ASSERT_TRUE(before);
    EXPECT_EQ(before->sound_requests_before, 0u) << "heard before the header went";
    EXPECT_EQ(before->sent_name, "un_nom_bien_trop_long.wav");
    EXPECT_EQ(before->stored_name, "un_nom_bien_trop");
    EXPECT_EQ(before->stamp, STAMP);
    EXPECT_EQ(before->place, 2u);
    EXPECT_EQ(before->listed_size, 256u + 20 * 255);
    EXPECT_EQ(before->pages, pages);
    EXPECT_EQ(before->serial, board->identity().serial);

    Bytes received(BLANK_PAGE_BYTES, BLANK_PAGE_BYTE);
    for (const auto& page : pages)
        received.insert(received.end(), page.begin(), page.end());
    EXPECT_EQ(board->sounds().back().data, received) << "the pages heard are the pages sent";

    // What was foretold is what the board lists.
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, written->sound_entries.back());
    EXPECT_EQ(confirmed_listing, 2u);
    EXPECT_EQ(confirmed->name, before->stored_name);
    EXPECT_EQ(confirmed->size, before->listed_size);
    EXPECT_EQ((DateStamp{confirmed->day, confirmed->month,
                         static_cast<std::uint8_t>(confirmed->year - 2000), confirmed->hour}),
              before->stamp);
}

TEST_F(ObserverFixture, AWriteRefusedBeforeItsHeaderIsNeverHeardOf) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(board->store_sound({"S" + std::to_string(i), 4096, 0, SOUND_KIND}));
    ASSERT_FALSE(write("quatre.wav", numbered_pages(1)));
    EXPECT_FALSE(before);
    EXPECT_FALSE(confirmed);
}

TEST_F(ObserverFixture, AWriteTheBoardDidNotKeepIsHeardButNeverConfirmed) {
    sim::Faults faults;
    faults.forget_sound = 1;
    board->set_faults(faults);
    ASSERT_FALSE(write("perdu.wav", numbered_pages(2)));
    EXPECT_TRUE(before);
    EXPECT_FALSE(confirmed);
}

// The size a write foretells is the one the board lists, whatever the count
// of pages: a sound is later known by it.
TEST_F(ObserverFixture, TheListedSizeIsForetoldForAnyCountOfPages) {
    for (std::size_t pages : {1u, 15u, 16u, 17u, 160u, 1000u}) {
        board->format({1, 1, 26, 0});
        confirmed.reset();
        auto written = write("taille.wav", numbered_pages(pages));
        ASSERT_TRUE(written) << pages << " pages: " << written.error();
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->size, listed_sound_size(pages)) << pages << " pages";
        EXPECT_EQ(board->sounds().back().size, listed_sound_size(pages)) << pages << " pages";
    }
}

}  // namespace
}  // namespace tovexa::board
