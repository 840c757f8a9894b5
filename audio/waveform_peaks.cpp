#include "audio/waveform_peaks.h"

#include <algorithm>

namespace tovexa::audio {

WaveformPeaks waveform_peaks(std::span<const std::int16_t> mono) {
    WaveformPeaks peaks;
    peaks.samples = mono.size();
    const std::size_t buckets = (mono.size() + PEAK_BUCKET_SAMPLES - 1) / PEAK_BUCKET_SAMPLES;
    peaks.low.reserve(buckets);
    peaks.high.reserve(buckets);
    for (std::size_t start = 0; start < mono.size(); start += PEAK_BUCKET_SAMPLES) {
        const auto run = mono.subspan(start, std::min(PEAK_BUCKET_SAMPLES, mono.size() - start));
        // Values, not iterators as std::minmax_element gives: the compiler
        // runs this loop on many samples at once, which keeps the waveform
        // a few percent of the decoding.
        std::int16_t low = run[0];
        std::int16_t high = run[0];
        for (const std::int16_t sample : run) {
            low = std::min(low, sample);
            high = std::max(high, sample);
        }
        peaks.low.push_back(low);
        peaks.high.push_back(high);
    }
    return peaks;
}

}  // namespace tovexa::audio
