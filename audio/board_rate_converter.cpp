#include "audio/board_rate_converter.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/board_format.h"
#include "audio/conversion_options.h"
#include "audio/mono_mix.h"

namespace tovexa::audio {

std::string too_long_text(std::size_t max_samples) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(max_samples) / BOARD_SAMPLE_RATE);
    return std::string("son trop long : plus de ") + seconds + " s";
}

BoardRateConverter::BoardRateConverter(std::size_t max_samples, std::function<bool()> abandoned)
    : max_samples_(std::min(max_samples, MAX_BUFFER_SAMPLES)), abandoned_(std::move(abandoned)) {}

void BoardRateConverter::expect(std::uint64_t frames, unsigned, unsigned rate) {
    // Only a hint, which a hostile header can make wild: it never reserves
    // more than a sound of the default length.
    const double estimate =
        rate == 0 ? static_cast<double>(frames)
                  : static_cast<double>(frames) * BOARD_SAMPLE_RATE / static_cast<double>(rate);
    const auto most = static_cast<double>(std::min(max_samples_, DEFAULT_MAX_SAMPLES));
    out_.reserve(static_cast<std::size_t>(std::min(estimate, most)));
}

Status BoardRateConverter::take(std::span<const std::int16_t> interleaved, unsigned channels,
                                unsigned rate) {
    if (abandoned_ && abandoned_())
        return fail(ABANDONED_TEXT);
    if (rate_ != rate) {
        if (rate_) {
            resampler_.finish(out_);
        }
        resampler_ = BoardRateResampler(rate);
        rate_ = rate;
    }
    const std::size_t frames =
        channels <= 1 ? interleaved.size() : (interleaved.size() + channels - 1) / channels;
    if (resampler_.output_after(frames) > max_samples_ - out_.size()) {
        return fail(too_long_text(max_samples_));
    }
    mono_.clear();
    append_mono(interleaved, channels, mono_);
    resampler_.push(mono_, out_);
    return {};
}

std::vector<std::int16_t> BoardRateConverter::finish() && {
    resampler_.finish(out_);
    return std::move(out_);
}

}  // namespace tovexa::audio
