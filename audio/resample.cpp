#include "audio/resample.h"

#include <algorithm>
#include <cmath>

#include "audio/board_format.h"

namespace tovexa::audio {

namespace {

bool passes_through(std::size_t length, unsigned rate) {
    return length == 0 || rate == 0 || rate == BOARD_SAMPLE_RATE;
}

}  // namespace

std::uint64_t resampled_length(std::size_t length, unsigned rate) {
    if (passes_through(length, rate)) {
        return length;
    }
    return static_cast<std::uint64_t>(length) * BOARD_SAMPLE_RATE / rate;
}

std::vector<std::int16_t> resample_to_board_rate(std::vector<std::int16_t> mono, unsigned rate) {
    if (passes_through(mono.size(), rate)) {
        return mono;
    }
    const std::uint64_t out_length = resampled_length(mono.size(), rate);
    // Downsampling reads at or after the index it writes, so it can work in
    // place; upsampling needs room.
    std::vector<std::int16_t> grown;
    if (rate < BOARD_SAMPLE_RATE) {
        grown.resize(out_length);
    }
    const std::int16_t* in = mono.data();
    std::int16_t* out = rate < BOARD_SAMPLE_RATE ? grown.data() : mono.data();
    const std::size_t last = mono.size() - 1;
    const double source_rate = rate;
    for (std::uint64_t i = 0; i < out_length; ++i) {
        const double position = source_rate * static_cast<double>(i) / BOARD_SAMPLE_RATE;
        // A position can only pass the last sample through rounding at the
        // very end of a downsampled buffer; hold the last sample there.
        const std::size_t k = std::min(static_cast<std::size_t>(position), last);
        const double a = in[k];
        const double b = k == last ? a : in[k + 1];
        const double value = std::round((position - static_cast<double>(k)) * (b - a) + a);
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    if (rate < BOARD_SAMPLE_RATE) {
        return grown;
    }
    mono.resize(out_length);
    return mono;
}

}  // namespace tovexa::audio
