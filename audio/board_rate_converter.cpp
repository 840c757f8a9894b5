/*
 * Turns decoded blocks into mono samples at the board's rate while they arrive, keeping only the
 * samples of the part asked for. expect may reserve room first; take is called for each block,
 * mixing it to mono, feeding it to the resampler of the current rate and passing what comes out
 * through keep_made into out_; finish, called once on an rvalue, drains the resampler's tail and
 * hands out_ over. made_ counts every sample produced, kept or dropped, and positions in the range
 * are measured against it.
 */
#include "audio/board_rate_converter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/board_format.h"
#include "audio/conversion_options.h"
#include "audio/mono_mix.h"

namespace tovexa::audio {

// With max_samples 441000 this gives "son trop long : plus de 10.0 s".
std::string too_long_text(std::size_t max_samples) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(max_samples) / BOARD_SAMPLE_RATE);
    return std::string("son trop long : plus de ") + seconds + " s";
}

BoardRateConverter::BoardRateConverter(std::size_t max_samples, std::function<bool()> abandoned,
                                       std::optional<SampleRange> range)
    : max_samples_(std::min(max_samples, MAX_BUFFER_SAMPLES)),
      abandoned_(std::move(abandoned)),
      range_(range.value_or(SampleRange{})) {}

// E.g. 88200 frames at 22050 Hz estimate 176400 board samples; with no range that is capped by the
// smallest of max_samples_ and DEFAULT_MAX_SAMPLES. A rate of 0 takes the frame count as it is.
void BoardRateConverter::expect(std::uint64_t frames, unsigned, unsigned rate) {
    // Only a hint, which a hostile header can make wild: it never reserves
    // more than a sound of the default length, nor more than the part.
    const double estimate =
        rate == 0 ? static_cast<double>(frames)
                  : static_cast<double>(frames) * BOARD_SAMPLE_RATE / static_cast<double>(rate);
    const double part = std::max(0.0, estimate - static_cast<double>(range_.start));
    // An end before the start gives a length of 0, so nothing is reserved.
    const std::size_t part_length =
        range_.end ? *range_.end - std::min(range_.start, *range_.end) : SIZE_MAX;
    const std::size_t most = std::min({max_samples_, DEFAULT_MAX_SAMPLES, part_length});
    out_.reserve(static_cast<std::size_t>(std::min(part, static_cast<double>(most))));
}

Status BoardRateConverter::take(std::span<const std::int16_t> interleaved, unsigned channels,
                                unsigned rate) {
    if (complete_)
        return fail(PART_COMPLETE_TEXT);
    if (abandoned_ && abandoned_())
        return fail(ABANDONED_TEXT);
    // A new rate first drains the previous resampler, so the old run's tail lands before the new
    // run's samples.
    if (rate_ != rate) {
        if (rate_) {
            resampler_.finish(new_);
            keep_made();
        }
        resampler_ = BoardRateResampler(rate);
        rate_ = rate;
    }
    // Rounded up, so a block cut in the middle of a frame still counts that frame.
    const std::size_t frames =
        channels <= 1 ? interleaved.size() : (interleaved.size() + channels - 1) / channels;
    // The samples kept once this block is in, were the sound to end there.
    const std::uint64_t made_after = made_ + resampler_.output_after(frames);
    const std::uint64_t kept_end =
        std::min<std::uint64_t>(made_after, range_.end.value_or(UINT64_MAX));
    // Checked before mixing or pushing, so no memory grows for a refused block: with max 100,
    // start 50 and kept_end 160, 110 samples would be kept and the block is refused.
    if (kept_end > range_.start && kept_end - range_.start > max_samples_) {
        return fail(too_long_text(max_samples_));
    }
    mono_.clear();
    append_mono(interleaved, channels, mono_);
    resampler_.push(mono_, new_);
    keep_made();
    if (range_.end && made_ >= *range_.end) {
        // Kept all the same: the refusal only stops the reading.
        complete_ = true;
        return fail(PART_COMPLETE_TEXT);
    }
    return {};
}

void BoardRateConverter::keep_made() {
    const std::uint64_t first = made_;
    made_ += new_.size();
    // E.g. first 100, 50 new samples, range 120 to 130: new_[20, 30) is appended and the rest
    // dropped.
    const std::uint64_t from = std::max<std::uint64_t>(first, range_.start);
    const std::uint64_t to = std::min<std::uint64_t>(made_, range_.end.value_or(UINT64_MAX));
    if (from < to) {
        out_.insert(out_.end(), new_.begin() + static_cast<std::ptrdiff_t>(from - first),
                    new_.begin() + static_cast<std::ptrdiff_t>(to - first));
    }
    new_.clear();
}

std::vector<std::int16_t> BoardRateConverter::finish() && {
    // A complete part already holds its end, so the resampler's tail is not drained.
    if (!complete_) {
        resampler_.finish(new_);
        keep_made();
    }
    return std::move(out_);
}

}  // namespace tovexa::audio
