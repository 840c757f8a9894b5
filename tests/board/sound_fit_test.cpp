/*
 * Tests sound_fit, which weighs a sound's page count against a board's free blocks and stored
 * sounds, and the texts built from its result. A sound takes 256 bytes of blank page plus 255
 * bytes per page, rounded up to 4096-byte blocks. board_with sets only the block counts and the
 * number of entries, since nothing else is read.
 */
#include <gtest/gtest.h>

#include "board/sound_fit.h"
#include "board_tables.h"

namespace tovexa::board {
namespace {

BoardInfo board_with(std::uint32_t used, std::uint32_t total, std::size_t sounds) {
    BoardInfo info;
    info.used_blocks = used;
    info.total_blocks = total;
    // Default entries: only their count matters to the three-sound limit.
    info.sound_entries.resize(sounds);
    return info;
}

struct FitCase {
    const char* why;
    BoardInfo board;
    std::size_t pages;
    FitVerdict verdict;
    std::uint32_t needed;
    // Total minus used, floored at 0 when more is used than the total.
    std::uint32_t free;
    std::string refusal;  // empty when the sound fits
};

class SoundFitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(SoundFitRule, RefusesAFourthSoundAndOneLongerThanTheFreeMemory) {
    const auto& c = GetParam();
    const SoundFit fit = sound_fit(c.board, c.pages);
    EXPECT_EQ(fit.verdict, c.verdict) << c.why;
    EXPECT_EQ(fit.blocks_needed, c.needed) << c.why;
    EXPECT_EQ(fit.blocks_free, c.free) << c.why;
    const Status status = fit_status(fit);
    // An empty refusal stands for success, so one comparison checks both outcomes.
    EXPECT_EQ(status ? "" : status.error(), c.refusal) << c.why;
}

const std::string LIMIT = "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres.";

// TooManySounds wins even with blocks to spare, yet blocks needed and free are still filled in. In
// the window's example, 256 + 33876 × 255 = 8 638 636 bytes round up to 2110 blocks against 2042 −
// 104 = 1938 free. An empty sound still needs one block.
INSTANTIATE_TEST_SUITE_P(
    Board, SoundFitRule,
    ::testing::Values(
        // 256 + 159 × 255 = 40 801 bytes, within 10 blocks (40 960).
        FitCase{"fits exactly in the free blocks", board_with(90, 100, 2), 159, FitVerdict::Fits,
                10, 10, ""},
        // 256 + 160 × 255 = 41 056 bytes: an eleventh block, partly used.
        FitCase{"one block over", board_with(90, 100, 2), 160, FitVerdict::TooLong, 11, 10,
                "son trop long : 0.7 s pour 0.6 s libres"},
        FitCase{"the window's example", board_with(104, 2042, 2), 33876, FitVerdict::TooLong, 2110,
                1938, "son trop long : 130.2 s pour 119.6 s libres"},
        FitCase{"more used than in all leaves nothing free", board_with(3000, 2042, 0), 1,
                FitVerdict::TooLong, 1, 0, "son trop long : 0.1 s pour 0.0 s libres"},
        FitCase{"three sounds, with room to spare", board_with(3, 2042, 3), 1,
                FitVerdict::TooManySounds, 1, 2039, LIMIT},
        FitCase{"more than three sounds", board_with(5, 2042, 5), 1, FitVerdict::TooManySounds, 1,
                2037, LIMIT},
        FitCase{"an empty sound still sends its blank page", board_with(0, 1, 0), 0,
                FitVerdict::Fits, 1, 1, ""},
        FitCase{"an empty sound on a full board", board_with(1, 1, 0), 0, FitVerdict::TooLong, 1, 0,
                "son trop long : 0.1 s pour 0.0 s libres"}));

TEST(SoundFitSeconds, AreTheBlocksAsTheWindowCountsThem) {
    const SoundFit fit = sound_fit(board_with(104, 2042, 2), 33876);
    // Seconds are blocks times SECONDS_PER_BLOCK; 2110 blocks are shown elsewhere as 130.2 s.
    EXPECT_FLOAT_EQ(fit.seconds_needed(), 2110 * SECONDS_PER_BLOCK);
    EXPECT_FLOAT_EQ(fit.seconds_free(), 1938 * SECONDS_PER_BLOCK);
}

TEST(DurationLine, CountsTheBlocksTheSoundTakesAgainstTheFreeOnes) {
    struct Row {
        const char* why;
        std::size_t pages;
        const char* line;
    };
    // Every row has 1938 free blocks, hence the same 119.6 s; only the page count varies.
    for (const Row& row : {Row{"the window's example: 2110 blocks", 33876,
                               "Durée sur le bruiteur : 130.2 s · place libre : 119.6 s"},
                           Row{"159 pages fill 10 blocks", 159,
                               "Durée sur le bruiteur : 0.6 s · place libre : 119.6 s"},
                           Row{"one page more starts an eleventh", 160,
                               "Durée sur le bruiteur : 0.7 s · place libre : 119.6 s"},
                           Row{"the blank page alone fills a block", 0,
                               "Durée sur le bruiteur : 0.1 s · place libre : 119.6 s"}}) {
        EXPECT_EQ(duration_line(sound_fit(board_with(104, 2042, 2), row.pages)), row.line)
            << row.why;
    }
}

TEST(SamplesFitting, IsTheLastSampleCountThatFitsTheFreeBlocks) {
    // A sound's pages are its samples in whole pages of 170; the rest is dropped.
    const auto pages_of = [](std::size_t samples) { return samples / 170; };
    // floor(most / 170) pages must fit, and one more sample must add a page that does not. For 10
    // free blocks the most is 160 × 170 − 1 = 27199, since 159 pages fit and 160 do not.
    for (std::uint32_t free : {1u, 2u, 10u, 1938u}) {
        const BoardInfo board = board_with(2042 - free, 2042, 2);
        const std::size_t most = samples_fitting(free);
        EXPECT_EQ(sound_fit(board, pages_of(most)).verdict, FitVerdict::Fits) << free;
        EXPECT_EQ(sound_fit(board, pages_of(most + 1)).verdict, FitVerdict::TooLong) << free;
    }
    // With no free block nothing fits, though an empty sound would still need one block.
    EXPECT_EQ(samples_fitting(0), 0u);
    // 1938 free blocks show as 119.6 s.
    EXPECT_EQ(beyond_free_text(1938), "son trop long : dépasse les 119.6 s libres");
}

}  // namespace
}  // namespace tovexa::board
