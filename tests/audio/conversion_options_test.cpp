/*
 * Table tests for trim_silence and normalize, and a check that apply_options trims before it
 * normalises and does each only when its flag is set. Each OptionCase holds an input, the expected
 * samples and a reason; PrintTo shows the reason when a parameter is printed, and by_index names
 * each instance.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/conversion_options.h"

namespace tovexa::audio {
namespace {

using Samples = std::vector<std::int16_t>;

struct OptionCase {
    const char* why;
    Samples input;
    Samples expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing parameter as
// its reason instead of its bytes.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.why;
}

// Instance names must be plain identifiers, so they come from the index and not from the reason
// text.
auto by_index = [](const auto& info) { return "case" + std::to_string(info.index); };

class TrimTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TrimTable, DropsQuietEnds) {
    Samples samples = GetParam().input;
    trim_silence(samples);
    EXPECT_EQ(samples, GetParam().expected) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTable,
    ::testing::Values(
        OptionCase{"silence only leaves nothing", {0, 130, -130, 0}, {}},
        OptionCase{"nothing stays nothing", {}, {}},
        OptionCase{"130 is below -48 dBFS, 131 is not", {130, 131, 130}, {131}},
        OptionCase{"negative samples count by their magnitude",
                   {-130, -131, 5, -32768, -2},
                   {-131, 5, -32768}},
        OptionCase{"quiet samples inside the sound stay", {0, 500, 0, 0, 500, 0}, {500, 0, 0, 500}},
        OptionCase{"a single loud sample", {0, 0, 2000, 0}, {2000}},
        OptionCase{"a sound without silence is kept whole", {200, -200}, {200, -200}}),
    by_index);

class NormalizeTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(NormalizeTable, BringsThePeakToFullScale) {
    Samples samples = GetParam().input;
    normalize(samples);
    EXPECT_EQ(samples, GetParam().expected) << GetParam().why;
}

// The gain is 32767 / peak: for {3, 1, 2}, 32767 / 3 = 10 922.33 gives 10 922, and 65 534 / 3 = 21
// 844.67 gives 21 845.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTable,
    ::testing::Values(
        OptionCase{"a single loud sample reaches full scale", {0, 1000, 0}, {0, 32767, 0}},
        OptionCase{"a negative peak reaches -32767; 16383.5 rounds away from zero",
                   {-1000, 500, -500},
                   {-32767, 16384, -16384}},
        OptionCase{"smaller samples scale with it, rounded to the nearest",
                   {3, 1, 2},
                   {32767, 10922, 21845}},
        OptionCase{"a peak of 32767 is already full scale", {32767, -5, 100}, {32767, -5, 100}},
        OptionCase{"so is a peak of -32768", {-32768, 5, 32000}, {-32768, 5, 32000}},
        OptionCase{"silence stays silence", {0, 0, 0}, {0, 0, 0}},
        OptionCase{"nothing stays nothing", {}, {}}),
    by_index);

TEST(ApplyOptions, TrimsBeforeNormalisingAndOnlyWhenAsked) {
    // Quiet ends of 100: trimmed first, they are gone before the gain would
    // have lifted them above the silence level.
    const Samples sound = {0, 100, 1000, 100, 0};
    struct Row {
        const char* why;
        bool normalize;
        bool trim;
        Samples expected;
    };
    for (const Row& row :
         {Row{"neither", false, false, sound}, Row{"trim only", false, true, {1000}},
          Row{"normalise only", true, false, {0, 3277, 32767, 3277, 0}},
          Row{"both", true, true, {32767}}}) {
        Samples samples = sound;
        ConversionOptions options;
        options.normalize = row.normalize;
        options.trim_silence = row.trim;
        apply_options(samples, options);
        EXPECT_EQ(samples, row.expected) << row.why;
    }
}

}  // namespace
}  // namespace tovexa::audio
