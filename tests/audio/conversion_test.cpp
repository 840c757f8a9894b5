/*
 * Table tests for the free conversion steps: mix_to_mono averages each frame,
 * resample_to_board_rate interpolates linearly to 44 100 Hz with a truncated length,
 * pack_sound_pages keeps only whole pages of 170 samples in three-byte groups, the scalar
 * converters map each encoding to 16 bits, and append_as_s16 converts interleaved or planar
 * buffers and appends them. Each table pairs a reason with its case; PrintTo prints the reason and
 * by_index names the instances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "audio/board_format.h"
#include "audio/mono_mix.h"
#include "audio/resample.h"
#include "audio/sample_conversion.h"
#include "audio/sound_pages.h"

namespace tovexa::audio {
namespace {

using Samples = std::vector<std::int16_t>;
auto by_index = [](const auto& info) { return "case" + std::to_string(info.index); };

struct MixCase {
    const char* why;
    Samples input;
    unsigned channels;
    Samples expected;
};

void PrintTo(const MixCase& c, std::ostream* os) {
    *os << c.why;
}

class MixTable : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixTable, AveragesEachFrame) {
    EXPECT_EQ(mix_to_mono(GetParam().input, GetParam().channels), GetParam().expected)
        << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixTable,
    ::testing::Values(MixCase{"quotient truncated toward zero, not floored", {-3, 0}, 2, {-1}},
                      MixCase{"-1/2 truncates to 0", {-1, 0}, 2, {0}},
                      MixCase{"short last group still divided by the channel count",
                              {10, 20, 30, 40, 7},
                              2,
                              {15, 35, 3}},
                      MixCase{"sum wider than 16 bits", {32767, 32767, 32767}, 3, {32767}},
                      MixCase{"most negative frame", {-32768, -32768}, 2, {-32768}},
                      MixCase{"one channel is left alone", {5, -5, 7}, 1, {5, -5, 7}},
                      MixCase{"zero channels is left alone", {5, -5, 7}, 0, {5, -5, 7}},
                      MixCase{"frames stay in order", {1, 3, 5, 7, 9, 11}, 3, {3, 9}}),
    by_index);

struct ResampleCase {
    const char* why;
    Samples input;
    unsigned rate;
    Samples expected;
};

void PrintTo(const ResampleCase& c, std::ostream* os) {
    *os << c.why;
}

class ResampleTable : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleTable, InterpolatesLinearly) {
    EXPECT_EQ(resample_to_board_rate(GetParam().input, GetParam().rate), GetParam().expected)
        << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResampleTable,
    ::testing::Values(
        ResampleCase{
            "halves round away from zero; the last sample is held", {0, 1}, 22050, {0, 1, 1, 1}},
        ResampleCase{"negative halves round away from zero too", {0, -1}, 22050, {0, -1, -1, -1}},
        ResampleCase{"the board's rate passes through", {1, 2, 3}, 44100, {1, 2, 3}},
        ResampleCase{"a rate of 0 passes through", {1, 2, 3}, 0, {1, 2, 3}},
        ResampleCase{"empty stays empty", {}, 8000, {}},
        ResampleCase{"full-scale neighbours: the midpoint -0.5 rounds to -1",
                     {-32768, 32767},
                     22050,
                     {-32768, -1, 32767, 32767}},
        ResampleCase{
            "downsampling picks interpolated points", {0, 100, 200, 300}, 88200, {0, 200}}),
    by_index);

TEST(Resample, LengthIsTheTruncatedQuotient) {
    struct Row {
        const char* why;
        std::size_t length;
        unsigned rate;
        std::size_t expected;
    };
    // The length is source × 44100 / rate truncated: 3 at 8 kHz gives 16.5, so 16; 13 at 48 kHz
    // gives 11.94, so 11.
    for (const Row& row : {Row{"one second at 48 kHz", 48000, 48000, 44100},
                           Row{"3 samples at 8 kHz: 16.5 truncated", 3, 8000, 16},
                           Row{"13 at 48 kHz: 11.94 truncated, though a 12th could be "
                               "interpolated",
                               13, 48000, 11},
                           Row{"one sample upsampled", 1, 22050, 2}}) {
        Samples in(row.length, 7);
        Samples out = resample_to_board_rate(in, row.rate);
        EXPECT_EQ(out.size(), row.expected) << row.why;
        EXPECT_EQ(resampled_length(row.length, row.rate), row.expected) << row.why;
        // Interpolating between equal neighbours, or holding the last one, can only give the same
        // value.
        EXPECT_EQ(out, Samples(row.expected, 7)) << row.why << ": a constant stays constant";
    }
}

TEST(Resample, UpsamplingFromEightKilohertzFollowsTheRamp) {
    // The ramp rises 4410 per source sample and the source position advances
    // 8000/44100 per output sample: 800 per output sample, then the last
    // sample is held.
    Samples out = resample_to_board_rate({0, 4410, 8820}, 8000);
    ASSERT_EQ(out.size(), 16u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Output 11 sits at position 1.995 and gives 8800, which is 800 × 11; output 12 lies past
        // the last sample, so 8820 is held instead of 9600.
        EXPECT_EQ(out[i], std::min<int>(800 * static_cast<int>(i), 8820)) << "index " << i;
    }
}

struct PackCase {
    const char* why;
    std::size_t samples;
    std::size_t pages;
};

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.why;
}

class PageCountTable : public ::testing::TestWithParam<PackCase> {};

TEST_P(PageCountTable, OnlyWholePages) {
    // A trailing partial page is dropped, so 339 samples give one page.
    EXPECT_EQ(pack_sound_pages(Samples(GetParam().samples, 0)).size(), GetParam().pages)
        << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Cases, PageCountTable,
                         ::testing::Values(PackCase{"one short of a page", 169, 0},
                                           PackCase{"exactly one page", 170, 1},
                                           PackCase{"one short of two pages", 339, 1},
                                           PackCase{"two pages", 340, 2},
                                           PackCase{"nothing", 0, 0}),
                         by_index);

// Each pair a, b becomes three bytes: b's bits 4 to 7 in the high nibble and a's bits 4 to 7 in
// the low one, then a's top byte, then b's. 0x1234 and 0xABCD give 0xC3, 0x12, 0xAB, and the four
// low bits of each are lost.
TEST(PackSoundPages, KeepsTheTwelveHighBitsOfEachPair) {
    Samples samples(2 * PAGE_SAMPLES);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Multiples of 0x0111 put different values in each nibble, so a nibble put in the wrong
        // place shows.
        samples[i] = static_cast<std::int16_t>(i * 0x0111);
    }
    samples[0] = 0x1234;
    samples[1] = static_cast<std::int16_t>(0xABCD);
    samples[PAGE_SAMPLES + 168] = static_cast<std::int16_t>(0xFEDC);
    samples[PAGE_SAMPLES + 169] = 0x0123;

    auto pages = pack_sound_pages(samples);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][0], 0xC3);
    EXPECT_EQ(pages[0][1], 0x12);
    EXPECT_EQ(pages[0][2], 0xAB);
    // The last group of the second page holds the pair 168, 169 of that page.
    EXPECT_EQ(pages[1][252], 0x2D);
    EXPECT_EQ(pages[1][253], 0xFE);
    EXPECT_EQ(pages[1][254], 0x01);
    // A middle pair: samples 2 and 3 of the first page.
    EXPECT_EQ(pages[0][3], ((3 * 0x0111) & 0xF0) | (((2 * 0x0111) >> 4) & 0x0F));
    EXPECT_EQ(pages[0][4], (2 * 0x0111) >> 8);
    EXPECT_EQ(pages[0][5], (3 * 0x0111) >> 8);
}

struct ScalarCase {
    const char* why;
    std::int16_t got;
    std::int16_t expected;
};

void PrintTo(const ScalarCase& c, std::ostream* os) {
    *os << c.why;
}

class ScalarTable : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarTable, ConvertsToSixteenBits) {
    EXPECT_EQ(GetParam().got, GetParam().expected) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScalarTable,
    ::testing::Values(
        ScalarCase{"float 1.0 is limited to 32767", s16_from_float(1.0), 32767},
        ScalarCase{"float -1.0 reaches -32768", s16_from_float(-1.0), -32768},
        ScalarCase{"float above 1 is clamped", s16_from_float(3.5), 32767},
        ScalarCase{"float below -1 is clamped", s16_from_float(-7.0), -32768},
        ScalarCase{"float truncates toward zero (positive)", s16_from_float(0.99999), 32767},
        ScalarCase{"float truncates toward zero (negative)", s16_from_float(-0.00002), 0},
        ScalarCase{"float half scale", s16_from_float(-0.5), -16384},
        ScalarCase{"float NaN has no place on the scale",
                   s16_from_float(std::numeric_limits<double>::quiet_NaN()), 0},
        ScalarCase{"u8 middle is silence", s16_from_u8(0x80), 0},
        ScalarCase{"u8 bottom is full negative", s16_from_u8(0x00), -32768},
        ScalarCase{"u8 top", s16_from_u8(0xFF), 32512},
        ScalarCase{"s32 keeps its top 16 bits", s16_from_s32(0x12345678), 0x1234},
        ScalarCase{"s32 negative stays negative", s16_from_s32(-1), -1},
        ScalarCase{"s32 most negative", s16_from_s32(std::numeric_limits<std::int32_t>::min()),
                   -32768},
        ScalarCase{"s64 keeps its top 16 bits", s16_from_s64(0x7FFE123456789ABCLL), 0x7FFE}),
    by_index);

// The values' storage as raw bytes in the machine's own order, as the converters are given them.
template <typename T>
const std::uint8_t* bytes_of(const std::vector<T>& v) {
    return reinterpret_cast<const std::uint8_t*>(v.data());
}

TEST(AppendAsS16, InterleavesPlanarChannels) {
    const std::vector<float> left = {0.5f, -0.5f, 0.0f};
    const std::vector<float> right = {1.0f, 0.25f, -1.0f};
    const std::uint8_t* planes[] = {bytes_of(left), bytes_of(right)};
    Samples out = {99};  // appended after what is there
    append_as_s16({SampleEncoding::F32, true}, planes, 3, 2, out);
    // Frames interleave left then right: 0.5 and 1.0 give 16384 and 32767, and 1.0 is clamped as
    // in the scalar table.
    EXPECT_EQ(out, (Samples{99, 16384, 32767, -16384, 8192, 0, -32768}));
}

TEST(AppendAsS16, EachEncodingInterleavedAndPlanar) {
    struct Row {
        const char* why;
        SampleEncoding encoding;
        std::vector<std::uint8_t> raw;  // two frames of two channels, interleaved
    };
    auto raw = [](const auto& values) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
        return std::vector<std::uint8_t>(p, p + values.size() * sizeof(values[0]));
    };
    // Every row encodes the same four values: for s32, 0x0000FFFF keeps only its top 16 bits, 0;
    // for floats, 0.9921875 × 32768 = 32512 and 0.0078125 × 32768 = 256.
    const Samples expected = {0, -32768, 32512, 256};
    const Row rows[] = {
        {"u8", SampleEncoding::U8, {0x80, 0x00, 0xFF, 0x81}},
        {"s16", SampleEncoding::S16, raw(std::vector<std::int16_t>{0, -32768, 32512, 256})},
        {"s32", SampleEncoding::S32,
         raw(std::vector<std::int32_t>{0x0000FFFF, INT32_MIN, 0x7F00FFFF, 0x01000000})},
        {"s64", SampleEncoding::S64,
         raw(std::vector<std::int64_t>{0xFFFFFFFFFFFFLL, INT64_MIN, 0x7F00000000000001LL,
                                       0x0100000000000000LL})},
        {"f32", SampleEncoding::F32, raw(std::vector<float>{0.0f, -1.0f, 0.9921875f, 0.0078125f})},
        {"f64", SampleEncoding::F64, raw(std::vector<double>{0.0, -1.0, 0.9921875, 0.0078125})},
    };
    for (const Row& row : rows) {
        // Four samples are held in raw, so this is the byte width of one sample.
        const std::size_t width = row.raw.size() / 4;
        Samples interleaved;
        const std::uint8_t* one_plane[] = {row.raw.data()};
        append_as_s16({row.encoding, false}, one_plane, 2, 2, interleaved);
        EXPECT_EQ(interleaved, expected) << row.why << " interleaved";

        // The same frames as two planes: channel 0 is samples 0 and 2.
        std::vector<std::uint8_t> left, right;
        // Even samples go to the left plane and odd ones to the right, which splits the two frames
        // into two channels.
        for (std::size_t i = 0; i < 4; ++i) {
            auto& plane = i % 2 == 0 ? left : right;
            plane.insert(plane.end(), row.raw.begin() + i * width,
                         row.raw.begin() + (i + 1) * width);
        }
        Samples planar;
        const std::uint8_t* two_planes[] = {left.data(), right.data()};
        append_as_s16({row.encoding, true}, two_planes, 2, 2, planar);
        EXPECT_EQ(planar, expected) << row.why << " planar";
    }
}

}  // namespace
}  // namespace tovexa::audio
