#pragma once
// What the waveform is drawn from: the lowest and highest sample of each run
// of PEAK_BUCKET_SAMPLES, taken in the pass that decodes the file. A window
// column covers whole runs, so it can show the minimum and maximum of the
// samples it covers without the samples.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovexa::audio {

// 5.8 ms at 44 100 Hz: finer than a pixel of any window for a sound longer
// than a few seconds, and ten minutes take 400 KB.
inline constexpr std::size_t PEAK_BUCKET_SAMPLES = 256;

struct WaveformPeaks {
    std::size_t samples = 0;  // of the whole sound
    // low[i], high[i] cover samples [i × PEAK_BUCKET_SAMPLES, (i + 1) × …);
    // the last run may be shorter.
    std::vector<std::int16_t> low;
    std::vector<std::int16_t> high;

    bool operator==(const WaveformPeaks&) const = default;
};

WaveformPeaks waveform_peaks(std::span<const std::int16_t> mono);

}  // namespace tovexa::audio
