/*
 * Checks the streaming resampler and the block converter against plain, whole-buffer definitions.
 * BoardRateResampler takes source samples in pieces through push and emits the rest at finish; its
 * output has to equal resample_to_board_rate on the whole buffer, which in turn has to equal a
 * slow one-output-at-a-time interpolation. BoardRateConverter takes interleaved blocks, each with
 * its own channel count and rate, mixes them to mono, resamples each run at one rate, and refuses
 * the block that passes its sample limit. Given a SampleRange, it keeps only that part, and the
 * block that brings the part's end fails with PART_COMPLETE_TEXT. finish is called on an rvalue
 * and gives the kept samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/board_rate_converter.h"
#include "audio/resample.h"

namespace tovexa::audio {
namespace {

using Samples = std::vector<std::int16_t>;

// A sound that is neither smooth nor periodic, so that a sample read at the
// wrong position shows.
Samples noise(std::size_t length) {
    // A fixed seed, so every run and every caller gets the same samples.
    Samples samples(length);
    std::uint32_t state = 12345;
    for (auto& sample : samples) {
        // A linear congruential step in 32 bits, wrapping by unsigned overflow; only its upper 16
        // bits become the sample, as they vary less regularly than the low ones.
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(state >> 16);
    }
    return samples;
}

// The interpolation as it is defined, one output at a time, with nothing
// of the resampler's own ways (blocks, a window, 32-bit positions).
Samples defined_interpolation(const Samples& source, unsigned rate) {
    // The length is the truncated quotient, computed in 64 bits so that size × 44100 cannot
    // overflow: 255 samples at 48000 Hz give 234.28, so 234 outputs.
    const std::uint64_t length = source.size() * std::uint64_t{44100} / rate;
    Samples out;
    for (std::uint64_t i = 0; i < length; ++i) {
        // Output i reads source position rate × i / 44100; at 22050 Hz output 3 sits at 1.5,
        // halfway between samples 1 and 2.
        const double p = static_cast<double>(rate) * static_cast<double>(i) / 44100;
        const auto k = static_cast<std::size_t>(p);
        const double a = source[k];
        // Past the last source sample there is no right neighbour, so the last one is held.
        const double b = k + 1 < source.size() ? source[k + 1] : a;
        // std::round sends halves away from zero, so a midpoint of −0.5 gives −1, as the
        // resampler's table expects.
        const double v = std::round((p - static_cast<double>(k)) * (b - a) + a);
        out.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    return out;
}

TEST(BoardRateResampler, GivesTheDefinedInterpolationExactly) {
    // Lengths that end inside a block and past several; rates below, near
    // and above the board's, and ones whose positions fall exactly on
    // source samples.
    for (const unsigned rate :
         {997u, 8000u, 22050u, 32000u, 44099u, 44101u, 48000u, 88200u, 96000u, 192000u}) {
        for (const std::size_t length : {std::size_t{255}, std::size_t{257}, std::size_t{40000}}) {
            const Samples source = noise(length);
            // The comparison is exact, with no tolerance, so any difference in position arithmetic
            // or rounding fails.
            EXPECT_EQ(resample_to_board_rate(source, rate), defined_interpolation(source, rate))
                << rate << " Hz, " << length << " samples";
        }
    }
}

TEST(BoardRateResampler, ReadsPastTwoBillionSourceSamples) {
    // A header may claim any rate: at 4 GHz a few outputs read sources
    // beyond 2^31, which no index may wrap around.
    constexpr unsigned rate = 4'000'000'000u;
    // At 4 GHz each output advances about 90 703 source samples.
    BoardRateResampler resampler(rate);
    // A constant source of 2^22 samples makes every correct output 7, so the expected result is
    // only a count of sevens.
    const Samples chunk(std::size_t{1} << 22, 7);
    Samples out;
    std::uint64_t pushed = 0;
    // 513 chunks, 2^31 + 2^22 samples in all, which is just past 2^31; resampled_length then gives
    // about 23 700 outputs.
    for (; pushed < (std::uint64_t{1} << 31) + chunk.size(); pushed += chunk.size())
        resampler.push(chunk, out);
    resampler.finish(out);
    EXPECT_EQ(out, Samples(resampled_length(pushed, rate), 7));
}

// Splitting the source into pieces of 1, 2, 3, 64 or 1000 samples must not change a single output.
TEST(BoardRateResampler, AnySplitOfTheSourceGivesTheWholeBuffersResult) {
    for (const unsigned rate :
         {997u, 8000u, 11025u, 22050u, 44099u, 44100u, 47999u, 48000u, 96000u, 192000u, 1000000u}) {
        for (const std::size_t length :
             {std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{997}}) {
            const Samples source = noise(length);
            const Samples whole = resample_to_board_rate(source, rate);
            for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                            std::size_t{64}, std::size_t{1000}}) {
                BoardRateResampler resampler(rate);
                Samples out;
                for (std::size_t at = 0; at < source.size(); at += piece) {
                    const std::size_t count = std::min(piece, source.size() - at);
                    // output_after(n) is the number of outputs still to come if n more source
                    // samples arrive and finish follows, so adding what is already out must give
                    // the whole buffer's length before every push.
                    EXPECT_EQ(resampler.output_after(source.size() - at) + out.size(),
                              whole.size());
                    resampler.push({source.data() + at, count}, out);
                }
                // finish gives the outputs that wait on source samples which never come, such as
                // the held tail.
                resampler.finish(out);
                EXPECT_EQ(out, whole)
                    << rate << " Hz, " << length << " samples in pieces of " << piece;
            }
        }
    }
}

TEST(BoardRateConverter, EachBlockKeepsItsOwnChannelsAndRate) {
    struct Block {
        Samples interleaved;
        unsigned channels;
        unsigned rate;
    };
    struct Row {
        const char* why;
        std::vector<Block> blocks;
        Samples expected;
    };
    // Row one: {0} and {100} at 22050 Hz join into {0, 100}, which gives 0, 50, 100 and then 100
    // held. Row three: the stereo frames average to 15 and 35, and the three-channel frame to 2.
    const Row rows[] = {
        {"blocks at one rate are resampled as one buffer",
         {{{0}, 1, 22050}, {{100}, 1, 22050}},
         {0, 50, 100, 100}},
        {"a new rate ends the run before it: the first keeps its speed",
         {{{0, 100}, 1, 22050}, {{5, 6, 7}, 1, 44100}},
         {0, 50, 100, 100, 5, 6, 7}},
        {"a new channel count mixes its own frames",
         {{{10, 20, 30, 40}, 2, 44100}, {{7, 9}, 1, 44100}, {{1, 2, 3}, 3, 44100}},
         {15, 35, 7, 9, 2}},
        {"an empty block changes nothing", {{{}, 2, 8000}, {{1, 3}, 2, 44100}}, {2}},
    };
    for (const Row& row : rows) {
        // A limit of 1000 samples sits far above every row, so it never refuses here.
        BoardRateConverter converter(1000);
        for (const Block& block : row.blocks) {
            ASSERT_TRUE(converter.take(block.interleaved, block.channels, block.rate)) << row.why;
        }
        EXPECT_EQ(std::move(converter).finish(), row.expected) << row.why;
    }
}

TEST(BoardRateConverter, RefusesTheBlockThatPassesTheLimit) {
    const Samples second(44100, 0);
    BoardRateConverter converter(2 * 44100);
    ASSERT_TRUE(converter.take(second, 1, 44100));
    ASSERT_TRUE(converter.take(second, 1, 44100)) << "reaching the limit is allowed";
    // One more sample than the two seconds already taken.
    const Status passed = converter.take({second.data(), 1}, 1, 44100);
    ASSERT_FALSE(passed);
    EXPECT_EQ(passed.error(), "son trop long : plus de 2.0 s");

    // At 1 Hz a single sample would become 44 100: refused before any is made.
    BoardRateConverter slow(44099);
    // One sample at 1 Hz resamples to 44 100 outputs, one more than 44 099; the message rounds 44
    // 099 / 44 100 to 1.0 s.
    const Status refused = slow.take({second.data(), 1}, 1, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "son trop long : plus de 1.0 s");
}

// A part is what keep_range leaves of the whole, whatever the blocks; the
// block that brings its end is the last one taken.
TEST(BoardRateConverter, KeepsThePartAndStopsAtItsEnd) {
    const Samples source = noise(5000);
    struct Row {
        unsigned rate;
        SampleRange range;
    };
    // At 96000 Hz, 5000 samples give 2296 outputs, so the end 2297 lies outside and the part runs
    // to the sound's end; at 48000 Hz the range has no end at all.
    for (const Row& row : {Row{44100, {1000, 1200}}, Row{22050, {0, 333}}, Row{48000, {4000, {}}},
                           Row{8000, {17, 18}}, Row{96000, {2200, 2297}}}) {
        Samples expected = resample_to_board_rate(source, row.rate);
        // A part ends inside only if it has an end below the whole output's length; otherwise
        // every block is taken and nothing fails.
        const bool ends_inside = row.range.end && *row.range.end < expected.size();
        keep_range(expected, row.range);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            // The limit is the part's own length, so reaching it exactly must be allowed.
            BoardRateConverter converter(expected.size(), nullptr, row.range);
            std::size_t offered = 0;
            Status taken;
            // Once take fails, no further block is offered, which is how a caller stops reading
            // the source.
            while (offered < source.size() && taken) {
                const std::size_t count = std::min(piece, source.size() - offered);
                taken = converter.take({source.data() + offered, count}, 1, row.rate);
                offered += count;
            }
            const std::string why =
                std::to_string(row.rate) + " Hz, pieces of " + std::to_string(piece);
            EXPECT_EQ(converter.part_complete(), ends_inside) << why;
            if (ends_inside) {
                EXPECT_EQ(taken.error(), PART_COMPLETE_TEXT) << why;
                EXPECT_LT(offered, source.size()) << why << ": the rest is never offered";
            } else {
                EXPECT_TRUE(taken) << why;
            }
            EXPECT_EQ(std::move(converter).finish(), expected) << why;
        }
    }
}

// The limit counts the part alone: a part of a long sound is taken, a part
// longer than the limit is not.
TEST(BoardRateConverter, TheLimitCountsThePartOnly) {
    const Samples second(44100, 3);
    // A part of 100 samples that starts after five whole seconds, under a limit of one second.
    BoardRateConverter part(44100, nullptr, SampleRange{5 * 44100, 5 * 44100 + 100});
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(part.take(second, 1, 44100)) << "second " << i << " is dropped";
    // The sixth second brings the part's end, so that block fails with PART_COMPLETE_TEXT, yet its
    // 100 samples are kept.
    EXPECT_EQ(part.take(second, 1, 44100).error(), PART_COMPLETE_TEXT);
    EXPECT_EQ(std::move(part).finish(), Samples(100, 3));

    // Open-ended from one second: the first second is dropped, and the second second fills the
    // limit of 44 100 exactly.
    BoardRateConverter open_ended(44100, nullptr, SampleRange{44100, {}});
    ASSERT_TRUE(open_ended.take(second, 1, 44100));
    ASSERT_TRUE(open_ended.take(second, 1, 44100));
    EXPECT_EQ(open_ended.take({second.data(), 1}, 1, 44100).error(),
              "son trop long : plus de 1.0 s");
}

TEST(TooLongText, NamesTheLimitInSeconds) {
    // The count is divided by 44 100 and shown with one decimal: 26 460 000 is 600 s, and 5 274
    // 630 is 119.606 s, shown as 119.6.
    EXPECT_EQ(too_long_text(26460000), "son trop long : plus de 600.0 s");
    EXPECT_EQ(too_long_text(5274630), "son trop long : plus de 119.6 s");
}

}  // namespace
}  // namespace tovexa::audio
