#include <gtest/gtest.h>

#include "board/board_display.h"
#include "board/part_length.h"
#include "board/sound_fit.h"

namespace tovexa::board {
namespace {

struct ListedCase {
    const char* why;
    std::size_t pages;
    std::int64_t tenths;
};

class ListedLength : public ::testing::TestWithParam<ListedCase> {};

// The figure a sound of whole pages gets is the one its list line shows
// once the board holds it: the blocks of its blank page and pages.
TEST_P(ListedLength, IsTheListLineOfTheSoundWritten) {
    const auto& c = GetParam();
    EXPECT_EQ(listed_tenths(c.pages), c.tenths) << c.why;
    const std::string line = sound_line({"x", static_cast<std::uint32_t>(sound_bytes(c.pages))});
    EXPECT_EQ(line, "x  ·  " + std::to_string(c.tenths / 10) + "." +
                        std::to_string(c.tenths % 10) + " s")
        << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Part, ListedLength,
    ::testing::Values(ListedCase{"the blank page alone takes a block", 0, 1},
                      ListedCase{"2.0 to 7.5 s: 1426 pages, 89 blocks", 1426, 55},
                      ListedCase{"a whole board: 32 799 pages in 2042 blocks", 32799, 1260},
                      ListedCase{"500 blocks, 30.85 s: a half up", 8030, 309}));

// Every count of pages is found again from its own figure, and the count
// given for a figure always has that figure: the fields never show a length
// that no part has.
TEST(PagesListedAs, FindsAPartForEveryFigureAndKeepsAPartItsOwn) {
    for (std::size_t pages = 0; pages < 40000; pages += 7) {
        const auto found = pages_listed_as(listed_tenths(pages), pages);
        ASSERT_TRUE(found) << pages;
        EXPECT_EQ(*found, pages);
    }
    for (std::int64_t tenths = 1; tenths < 1300; ++tenths) {
        for (std::size_t wanted : {std::size_t{0}, std::size_t{20000}, std::size_t{1} << 30}) {
            const auto found = pages_listed_as(tenths, wanted);
            ASSERT_TRUE(found) << tenths;
            EXPECT_EQ(listed_tenths(*found), tenths) << wanted;
        }
    }
    EXPECT_FALSE(pages_listed_as(0, 10)) << "under a tenth: even the blank page is more";
    EXPECT_FALSE(pages_listed_as(-5, 10));
}

TEST(PagesListedAs, TakesTheCountNearestTheOneWanted) {
    // 5.5 s is 89 blocks: 1413 to 1428 pages.
    EXPECT_EQ(pages_listed_as(55, 1426), 1426u);
    EXPECT_EQ(pages_listed_as(55, 10), 1413u);
    EXPECT_EQ(pages_listed_as(55, 5000), 1428u);
}

}  // namespace
}  // namespace tovexa::board
