#pragma once

#include <cstdint>
#include <vector>

namespace tovexa::audio {

// Averages each group of `channels` interleaved samples, truncating toward
// zero; a short last group is still divided by the full channel count.
// Counts of 0 and 1 leave the buffer as it is.
std::vector<std::int16_t> mix_to_mono(std::vector<std::int16_t> interleaved, unsigned channels);

}  // namespace tovexa::audio
