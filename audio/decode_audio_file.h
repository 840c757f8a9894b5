#pragma once
// From an audio file to mono signed 16-bit samples at BOARD_SAMPLE_RATE.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovexa::audio {

// The whole road after reading: a "wav" extension (any ASCII case) takes the
// WAV reader, anything else the general decoder with the extension as a hint;
// then the channels are mixed down and the rate brought to the board's.
Result<std::vector<std::int16_t>> decode_audio_bytes(std::span<const std::uint8_t> bytes,
                                                     std::optional<std::string_view> extension);

// Reads the file whole ("lecture audio : {system description}" when it
// cannot), then decodes it as decode_audio_bytes does, the extension taken
// from the path.
Result<std::vector<std::int16_t>> decode_audio_file(const std::string& path);

}  // namespace tovexa::audio
