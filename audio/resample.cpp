#include "audio/resample.h"

#include <algorithm>
#include <cstdint>

#include "audio/board_format.h"

namespace tovexa::audio {

namespace {

double source_position(unsigned rate, std::uint64_t index) {
    // Through int64, whose conversion to double is one instruction; the same
    // value for any index there can be.
    return static_cast<double>(rate) * static_cast<double>(static_cast<std::int64_t>(index)) /
           BOARD_SAMPLE_RATE;
}

// std::round (halves away from zero) to a 16-bit sample, then limited to
// -32768..32767. Without std::round's library call or a branch on the
// rounding direction, which costs more than the rest of the interpolation.
// The fractional part of a double is exact, and the values here are far
// inside the range of int64.
std::int16_t rounded_sample(double value) {
    const auto whole = static_cast<std::int64_t>(value);
    const double fraction = value - static_cast<double>(whole);
    const std::int64_t rounded = whole + static_cast<std::int64_t>(fraction >= 0.5) -
                                 static_cast<std::int64_t>(fraction <= -0.5);
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(rounded, -32768, 32767));
}

}  // namespace

std::uint64_t resampled_length(std::uint64_t length, unsigned rate) {
    if (length == 0 || rate == 0 || rate == BOARD_SAMPLE_RATE) {
        return length;
    }
    return length * BOARD_SAMPLE_RATE / rate;
}

std::vector<std::int16_t> resample_to_board_rate(std::vector<std::int16_t> mono, unsigned rate) {
    if (mono.empty() || rate == 0 || rate == BOARD_SAMPLE_RATE) {
        return mono;
    }
    BoardRateResampler resampler(rate);
    std::vector<std::int16_t> out;
    out.reserve(resampled_length(mono.size(), rate));
    resampler.push(mono, out);
    resampler.finish(out);
    return out;
}

bool BoardRateResampler::passes_through() const {
    return rate_ == 0 || rate_ == BOARD_SAMPLE_RATE;
}

std::uint64_t BoardRateResampler::output_after(std::uint64_t more) const {
    return resampled_length(pushed_ + more, rate_) - next_;
}

void BoardRateResampler::push(std::span<const std::int16_t> mono, std::vector<std::int16_t>& out) {
    if (passes_through()) {
        out.insert(out.end(), mono.begin(), mono.end());
        pushed_ += mono.size();
        next_ = pushed_;
        return;
    }
    window_.insert(window_.end(), mono.begin(), mono.end());
    pushed_ += mono.size();
    // The length the whole source will give is at least this one.
    write_until(resampled_length(pushed_, rate_), false, out);

    // Drop the source that no later output reads.
    const std::uint64_t keep_from =
        std::min(static_cast<std::uint64_t>(source_position(rate_, next_)), pushed_);
    window_.erase(window_.begin(),
                  window_.begin() + static_cast<std::ptrdiff_t>(keep_from - window_start_));
    window_start_ = keep_from;
}

void BoardRateResampler::finish(std::vector<std::int16_t>& out) {
    if (passes_through() || pushed_ == 0) {
        return;
    }
    write_until(resampled_length(pushed_, rate_), true, out);
    window_ = {};
}

// Before the end of the source, an output waits for the sample after its
// position; at the end, the last sample is held instead.
void BoardRateResampler::write_until(std::uint64_t end, bool at_end,
                                     std::vector<std::int16_t>& out) {
    if (end <= next_)
        return;
    const std::uint64_t last = pushed_ - 1;
    const std::size_t start = out.size();
    out.resize(start + (end - next_));
    std::int16_t* dest = out.data() + start;
    std::uint64_t i = next_;

    // Outputs whose position lies before the last sample read two samples
    // that have both arrived, so they need no test. They go in blocks:
    // first every position and its fraction, a loop the compiler turns into
    // vector instructions, then the interpolation. The arithmetic is that of
    // the loop below: i + j is exact as a double, and so is a position taken
    // relative to the window's start, whose whole part is small enough for
    // 32 bits whatever the length of the sound.
    const std::uint64_t before_last = std::min(end, first_reaching(last));
    const auto window_start = static_cast<double>(window_start_);
    double fraction[BLOCK];
    std::int32_t whole[BLOCK];
    while (i < before_last) {
        const auto n = static_cast<std::int32_t>(std::min<std::uint64_t>(BLOCK, before_last - i));
        const auto first = static_cast<double>(i);
        for (std::int32_t j = 0; j < n; ++j) {
            const double position =
                static_cast<double>(rate_) * (first + static_cast<double>(j)) / BOARD_SAMPLE_RATE -
                window_start;
            whole[j] = static_cast<std::int32_t>(position);
            fraction[j] = position - static_cast<double>(whole[j]);
        }
        for (std::int32_t j = 0; j < n; ++j) {
            const double a = window_[whole[j]];
            const double b = window_[whole[j] + 1];
            *dest++ = rounded_sample(fraction[j] * (b - a) + a);
        }
        i += static_cast<std::uint64_t>(n);
    }
    for (; i < end; ++i) {
        const double position = source_position(rate_, i);
        // A position can only pass the last sample through rounding at the
        // very end of a downsampled buffer; hold the last sample there.
        const std::uint64_t k = std::min(static_cast<std::uint64_t>(position), last);
        if (k == last && !at_end) {
            break;
        }
        const double a = window_[k - window_start_];
        const double b = k == last ? a : window_[k + 1 - window_start_];
        *dest++ = rounded_sample((position - static_cast<double>(k)) * (b - a) + a);
    }
    next_ = i;
    out.resize(static_cast<std::size_t>(dest - out.data()));
}

std::uint64_t BoardRateResampler::first_reaching(std::uint64_t sample) const {
    // rate × i ≥ sample × 44 100 from this index on, in exact integers; the
    // double division can only differ from it by a rounding at the border,
    // which the two walks below settle.
    std::uint64_t i = (sample * BOARD_SAMPLE_RATE + rate_ - 1) / rate_;
    while (i > next_ && static_cast<std::uint64_t>(source_position(rate_, i - 1)) >= sample)
        --i;
    while (static_cast<std::uint64_t>(source_position(rate_, i)) < sample)
        ++i;
    return std::max(i, next_);
}

}  // namespace tovexa::audio
