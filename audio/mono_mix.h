#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovexa::audio {

// Averages each group of `channels` interleaved samples, truncating toward
// zero; a short last group is still divided by the full channel count.
// Counts of 0 and 1 leave the buffer as it is.
std::vector<std::int16_t> mix_to_mono(std::vector<std::int16_t> interleaved, unsigned channels);

// The same mix, appended to `mono`, for a buffer that arrives in blocks of
// whole frames.
void append_mono(std::span<const std::int16_t> interleaved, unsigned channels,
                 std::vector<std::int16_t>& mono);

}  // namespace tovexa::audio
