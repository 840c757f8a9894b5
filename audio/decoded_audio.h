#pragma once
// What either reader hands back: samples interleaved frame after frame, with
// the channel count and rate needed to mix and resample them.

#include <cstdint>
#include <vector>

namespace tovexa::audio {

struct DecodedAudio {
    std::vector<std::int16_t> samples;
    unsigned channels = 1;
    unsigned sample_rate = 0;
};

}  // namespace tovexa::audio
