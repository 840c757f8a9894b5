/*
 * Cuts leading and trailing silence, scales the loudest sample to full scale and applies the fades
 * to mono 16-bit samples, in that order, each step changing the same vector in place. Trimming
 * first finds the kept span with without_silence and then erases around it, so the span's offset
 * into the vector must be taken before anything is erased.
 */
#include "audio/conversion_options.h"

#include <algorithm>
#include <cstdlib>

namespace tovexa::audio {

namespace {

bool is_sound(std::int16_t sample) {
    return std::abs(static_cast<int>(sample)) >= SILENCE_BELOW;
}

}  // namespace

std::span<const std::int16_t> without_silence(std::span<const std::int16_t> mono) {
    const auto first = std::find_if(mono.begin(), mono.end(), is_sound);
    if (first == mono.end())
        return {};
    // base() of the reverse iterator points one past the last loud sample, so the span ends just
    // after it; for samples 0, 200, 0 the span starts at index 1 and ends before index 2.
    const auto last = std::find_if(mono.rbegin(), mono.rend(), is_sound).base();
    return {first, last};
}

void trim_silence(std::vector<std::int16_t>& mono) {
    const std::span<const std::int16_t> kept = without_silence(mono);
    if (kept.empty()) {
        mono.clear();
        return;
    }
    // The offset is taken while the vector is still unchanged, since any erase moves its data.
    const auto start = kept.data() - mono.data();
    // The tail is erased first so that start still indexes the kept part; erasing the head first
    // would shift it.
    mono.erase(mono.begin() + start + static_cast<std::ptrdiff_t>(kept.size()), mono.end());
    mono.erase(mono.begin(), mono.begin() + start);
}

void normalize(std::vector<std::int16_t>& mono) {
    std::int64_t peak = 0;
    for (std::int16_t sample : mono) {
        peak = std::max<std::int64_t>(peak, std::abs(static_cast<int>(sample)));
    }
    if (peak == 0 || peak >= FULL_SCALE) {
        return;
    }
    // In integers, so that the result does not depend on the platform's
    // floating point: |s| × 32767 ÷ peak, plus one half, truncated.
    for (std::int16_t& sample : mono) {
        const std::int64_t magnitude = std::abs(static_cast<int>(sample));
        // With a peak of 16384, a sample of −100 gives (6553400 + 16384) / 32768 = 200, then −200.
        const std::int64_t scaled = (2 * magnitude * FULL_SCALE + peak) / (2 * peak);
        sample = static_cast<std::int16_t>(sample < 0 ? -scaled : scaled);
    }
}

void apply_options(std::vector<std::int16_t>& mono, const ConversionOptions& options) {
    if (options.trim_silence) {
        trim_silence(mono);
    }
    if (options.normalize) {
        normalize(mono);
    }
    apply_fades(mono, options.fades);
}

}  // namespace tovexa::audio
