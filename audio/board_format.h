#pragma once
// The layout the board stores sound in: mono, 44 100 Hz, 12 bits per sample,
// two samples in three bytes, 255-byte pages.

#include <cstddef>

namespace tovexa::audio {

inline constexpr unsigned BOARD_SAMPLE_RATE = 44100;
inline constexpr std::size_t PAGE_SAMPLES = 170;
inline constexpr std::size_t PAGE_BYTES = 255;

// A buffer this long is hours of sound, far beyond any board; refusing it
// turns a hostile header (a 1 Hz rate, a decompression bomb) into a failure
// text instead of an allocation that kills the program.
inline constexpr std::size_t MAX_BUFFER_SAMPLES = std::size_t{1} << 30;

}  // namespace tovexa::audio
