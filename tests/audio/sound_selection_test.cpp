// The part kept, its fades and the waveform's peaks, sample by sample.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "audio/conversion_options.h"
#include "audio/decode_audio_file.h"
#include "audio/sound_selection.h"
#include "audio/waveform_peaks.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using Samples = std::vector<std::int16_t>;

// Sample i is first + step × i, so with the defaults 1000, 1010, 1020, … each kept value tells
// which index it came from.
Samples ramp(std::size_t n, int first = 1000, int step = 10) {
    Samples samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>(first + step * static_cast<int>(i));
    return samples;
}

TEST(SamplesAt, RoundsSecondsTimesTheBoardRate) {
    EXPECT_EQ(samples_at(0.0), 0u);
    // 150 × 44 100 = 6 615 000.
    EXPECT_EQ(samples_at(150.0), 6'615'000u);
    EXPECT_EQ(samples_at(0.1), 4410u);
    // 0.005 × 44 100 = 220.5: the half goes up.
    EXPECT_EQ(samples_at(0.005), 221u);
    // Less than half a sample rounds down to 0; negative seconds clamp to 0, and any huge value
    // clamps to MOST_SECONDS.
    EXPECT_EQ(samples_at(1.0 / 44100 * 0.49), 0u);
    EXPECT_EQ(samples_at(-3.0), 0u);
    EXPECT_EQ(samples_at(1e300), samples_at(MOST_SECONDS));
}

TEST(KeepRange, KeepsFromStartUpToNotIncludingEnd) {
    Samples samples = ramp(10);
    // Half-open: {3, 7} keeps indices 3 to 6, that is 1030 to 1060.
    keep_range(samples, {3, 7});
    EXPECT_EQ(samples, (Samples{1030, 1040, 1050, 1060}));

    Samples open_ended = ramp(10);
    // An end of nullopt keeps everything up to the sound's end.
    keep_range(open_ended, {8, std::nullopt});
    EXPECT_EQ(open_ended, (Samples{1080, 1090}));

    Samples past_the_end = ramp(10);
    keep_range(past_the_end, {8, 40});
    EXPECT_EQ(past_the_end, (Samples{1080, 1090})) << "an end past the sound keeps it to its end";
}

TEST(FadesProblem, AFadeLongerThanTheSoundIsRefusedWithBothLengths) {
    // A fade exactly as long as the sound is accepted.
    EXPECT_EQ(fades_problem({44100, 44100}, 44100), std::nullopt) << "as long as the sound";
    EXPECT_EQ(fades_problem({samples_at(90000.0), 0}, samples_at(12.3)),
              "le fondu d'entrée (90000.0 s) est plus long que le son (12.3 s)");
    // Lengths print in tenths of a second, so 44 101 samples and 44 100 samples both read 1.0 s
    // even though the fade is one sample longer.
    EXPECT_EQ(fades_problem({0, 44101}, 44100),
              "le fondu de sortie (1.0 s) est plus long que le son (1.0 s)");
}

struct ProblemCase {
    const char* why;
    SampleRange range;
    std::size_t length;
    // nullptr means the range must be accepted.
    const char* problem;  // nullptr: none
};

class RangeProblemTable : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(RangeProblemTable, SaysWhyARangeCannotBeTaken) {
    const auto problem = range_problem(GetParam().range, GetParam().length);
    if (GetParam().problem == nullptr)
        EXPECT_FALSE(problem) << *problem;
    else
        EXPECT_EQ(problem.value_or("(none)"), GetParam().problem);
}

// A start must lie before the end and before the sound's length; a start equal to the length is
// refused as past the end, while an end past the sound is clipped. For example 11 025 000 samples
// is 250.0 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeProblemTable,
    ::testing::Values(
        ProblemCase{"inside", {44100, 88200}, 441000, nullptr},
        ProblemCase{"an end past the sound is its end", {0, 882000}, 441000, nullptr},
        ProblemCase{"the last sample alone", {440999, std::nullopt}, 441000, nullptr},
        ProblemCase{"start at the end",
                    {88200, 88200},
                    441000,
                    "le début (2.0 s) n'est pas avant la fin (2.0 s)"},
        ProblemCase{"start after the end",
                    {88200, 44100},
                    441000,
                    "le début (2.0 s) n'est pas avant la fin (1.0 s)"},
        ProblemCase{"start past the sound",
                    {11025000, std::nullopt},
                    8820000,
                    "le début (250.0 s) dépasse la fin du son (200.0 s)"},
        ProblemCase{"start exactly at the sound's end",
                    {441000, std::nullopt},
                    441000,
                    "le début (10.0 s) dépasse la fin du son (10.0 s)"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct FadeRuleCase {
    const char* why;
    // fade and part are in seconds, as typed.
    double fade;
    double part;
    const char* problem;  // nullptr: none
};

class FadeRuleTable : public ::testing::TestWithParam<FadeRuleCase> {};

// The window's fade fields and the command line's fades share the rule.
TEST_P(FadeRuleTable, AFadeIsADurationWithinItsPart) {
    // The third argument names the part inside the message.
    const auto problem = fade_problem(GetParam().fade, GetParam().part, "la sélection");
    if (GetParam().problem == nullptr)
        EXPECT_FALSE(problem) << *problem;
    else
        EXPECT_EQ(problem.value_or("(none)"), GetParam().problem);
}

// A fade may equal its part. The typed value is echoed to the thousandth, and whole seconds print
// without decimals. Negative values, NaN and infinity are each refused with their own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FadeRuleTable,
    ::testing::Values(
        FadeRuleCase{"none", 0.0, 5.5, nullptr},
        FadeRuleCase{"the whole part", 5.5, 5.5, nullptr},
        FadeRuleCase{"past the part",
                     5.6,
                     5.5,
                     "5.6 s est plus long que la sélection (5.5 s)"},
        FadeRuleCase{"as typed, to the thousandth",
                     99999.999,
                     5.5,
                     "99999.999 s est plus long que la sélection (5.5 s)"},
        FadeRuleCase{"whole seconds", 12.0, 5.5, "12 s est plus long que la sélection (5.5 s)"},
        FadeRuleCase{"negative", -3.0, 5.5, "un fondu ne peut pas être négatif"},
        FadeRuleCase{"not a number", std::nan(""), 5.5, "ce n'est pas une durée"},
        FadeRuleCase{"infinite", HUGE_VAL, 5.5, "ce n'est pas une durée"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Fades, RiseFromZeroAndFallToZeroLinearly) {
    Samples samples(8, 1000);
    // Sample i of the fade-in is scaled by i/4, and the fade-out counts from the last sample: 1000
    // × 2/3 = 666.67, which rounds to 667.
    apply_fades(samples, {4, 3});
    // In: 0/4, 1/4, 2/4, 3/4; out, counted from the end: 0/3, 1/3, 2/3.
    EXPECT_EQ(samples, (Samples{0, 250, 500, 750, 1000, 667, 333, 0}));
}

TEST(Fades, RoundHalvesAwayFromZeroOnBothSigns) {
    Samples samples{-3, -3, -3, 3, 3, 3};
    apply_fades(samples, {2, 0});
    // The halves round away from zero on both signs, so the fade-in of 2 maps -3 to 0 and -2.
    EXPECT_EQ(samples, (Samples{0, -2, -3, 3, 3, 3})) << "-3 × 1/2 = -1.5 gives -2";
}

TEST(Fades, OverlappingFadesMultiply) {
    Samples samples(4, 1200);
    apply_fades(samples, {4, 4});
    // Gains in: 0, 1/4, 2/4, 3/4; out: 3/4, 2/4, 1/4, 0.
    EXPECT_EQ(samples, (Samples{0, 150, 150, 0}));
}

TEST(Fades, LongerThanTheSoundRampOverWhatThereIs) {
    Samples samples(3, 900);
    // The ramp keeps its length of 9, so only its first three steps are used: 900 × 0/9, 1/9 and
    // 2/9 give 0, 100 and 200.
    apply_fades(samples, {9, 0});
    EXPECT_EQ(samples, (Samples{0, 100, 200}));
    Samples none;
    // Fades on an empty sound leave it empty.
    apply_fades(none, {5, 5});
    EXPECT_TRUE(none.empty());
}

TEST(DecodedOptions, CutsThenTrimsThenNormalisesThenFades) {
    // Quiet samples around a loud middle, inside a part of a longer sound.
    Samples mono{9000, 9000, 0, 0, 100, 200, 400, 0, 0, 9000};
    ConversionOptions options;
    // The range is applied first, so the loud 9000s outside it never reach trimming or
    // normalising.
    options.range = SampleRange{2, 9};
    options.trim_silence = true;
    options.normalize = true;
    options.fades = {2, 0};
    auto done = decode_audio_bytes(testing::wav16(mono), "wav", options);
    ASSERT_TRUE(done) << done.error();
    // Kept: 0 0 100 200 400 0 0; trimmed (100 is below −48 dBFS): 200 400;
    // normalised: 16384 32767 (the loud samples outside the part count for
    // nothing); faded in over 2: 0 and 32767 × 1/2 = 16383.5, so 16384.
    EXPECT_EQ(*done, (Samples{0, 16384}));
}

TEST(DecodedOptions, RefusesARangeTheSoundCannotGive) {
    ConversionOptions options;
    // A start at 1 s against a 100-sample sound, shown as 0.0 s, is refused before any other
    // option runs.
    options.range = SampleRange{44100, std::nullopt};
    auto done = decode_audio_bytes(testing::wav16(Samples(100, 5)), "wav", options);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "le début (1.0 s) dépasse la fin du son (0.0 s)");
}

struct CutFadeCase {
    const char* why;
    SampleRange range;
    Fades given;
    Fades expected;
};

class CutFadeTable : public ::testing::TestWithParam<CutFadeCase> {};

// Silence in [0, 1000) and [3000, 4000); sound in between.
TEST_P(CutFadeTable, GuardsCutsThatAreNotOnSilence) {
    Samples mono(4000, 0);
    std::fill(mono.begin() + 1000, mono.begin() + 3000, std::int16_t{5000});
    // with_cut_fades adds a CUT fade at each end of the range that falls inside sound. An end at
    // the sound's end or an open end is no cut, and a cut in silence needs no fade.
    EXPECT_EQ(with_cut_fades(mono, GetParam().range, GetParam().given), GetParam().expected)
        << GetParam().why;
}

// Short alias for the expected fade lengths in the table rows.
constexpr std::size_t CUT = CUT_FADE_SAMPLES;

INSTANTIATE_TEST_SUITE_P(
    Cases, CutFadeTable,
    ::testing::Values(
        CutFadeCase{"the whole sound is no cut", {0, std::nullopt}, {}, {}},
        CutFadeCase{"an end at the sound's end is no cut", {0, 4000}, {}, {}},
        CutFadeCase{"cuts in silence need no fade", {500, 3500}, {}, {}},
        CutFadeCase{"a start in the sound", {1500, 3500}, {}, {CUT, 0}},
        CutFadeCase{"an end in the sound", {500, 2500}, {}, {0, CUT}},
        CutFadeCase{"both", {1500, 2500}, {}, {CUT, CUT}},
        CutFadeCase{"a longer fade given stays", {1500, 2500}, {1000, 2}, {1000, CUT}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WaveformPeaks, LowestAndHighestOfEachRun) {
    // Two whole buckets plus a partial bucket of 3 samples, which still gets its own low and high.
    Samples mono(PEAK_BUCKET_SAMPLES * 2 + 3, 0);
    mono[5] = -700;
    mono[6] = 300;
    mono[PEAK_BUCKET_SAMPLES + 1] = 12;
    mono[PEAK_BUCKET_SAMPLES * 2 + 2] = -4;
    const WaveformPeaks peaks = waveform_peaks(mono);
    EXPECT_EQ(peaks.samples, mono.size());
    // Zeros in each bucket count too, so a bucket whose only nonzero sample is 12 has a low of 0,
    // and one holding only -4 has a high of 0.
    EXPECT_EQ(peaks.low, (Samples{-700, 0, -4}));
    EXPECT_EQ(peaks.high, (Samples{300, 12, 0}));
    // No samples give no buckets.
    EXPECT_TRUE(waveform_peaks({}).low.empty());
}

}  // namespace
}  // namespace tovexa::audio
