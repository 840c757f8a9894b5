#pragma once

#include <cstdint>
#include <vector>

namespace tovexa::audio {

// Length of the buffer that `resample_to_board_rate` makes from `length`
// samples at `rate`, without making it.
std::uint64_t resampled_length(std::size_t length, unsigned rate);

// Linear interpolation to BOARD_SAMPLE_RATE, without filtering. An empty
// buffer, a rate of 0 and the board's own rate give the buffer back as it is.
std::vector<std::int16_t> resample_to_board_rate(std::vector<std::int16_t> mono, unsigned rate);

}  // namespace tovexa::audio
