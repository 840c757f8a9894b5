#pragma once
// From an audio file to what the board stores: mono signed 16-bit samples at
// BOARD_SAMPLE_RATE, before their reduction to 12 bits. Duration, fit,
// listening, converting and writing all start from this one result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/byte_source.h"
#include "audio/conversion_options.h"
#include "common/result.h"

namespace tovexa::audio {

// The file is read as it is decoded, never loaded whole, and decoding stops
// once the sound passes options.max_samples. A "wav" extension (any ASCII
// case) takes the WAV reader, anything else the general decoder with the
// extension as a hint; each block is mixed down and brought to the board's
// rate as it comes; then the options apply (convert_decoded).
//
// Failures: those of FileSource::open ("lecture audio : …"), of either
// reader, "son trop long : plus de {} s", and a range the sound cannot give.
Result<std::vector<std::int16_t>> decode_audio_file(const std::string& path,
                                                    const ConversionOptions& options = {});

// The same road over any source, and over bytes already in memory.
Result<std::vector<std::int16_t>> decode_audio_source(ByteSource& source,
                                                      std::optional<std::string_view> extension,
                                                      const ConversionOptions& options = {});
Result<std::vector<std::int16_t>> decode_audio_bytes(std::span<const std::uint8_t> bytes,
                                                     std::optional<std::string_view> extension,
                                                     const ConversionOptions& options = {});

}  // namespace tovexa::audio
