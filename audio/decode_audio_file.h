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

// The part options.range asks for (the whole sound without one), before the
// other options apply, and the length of the sound it was taken from as far
// as it was decoded: decoding stops at the part's end, so that a part of a
// film is taken without decoding the rest of it.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    std::size_t sound_length = 0;
};

// The file is read as it is decoded, never loaded whole, and decoding stops
// once the part passes options.max_samples. A "wav" extension (any ASCII
// case) takes our WAV reader, and every file that reader does not take goes
// on to the general decoder, as does anything else, with the extension as a
// hint; each block is mixed down, brought to the board's rate and cut to the
// part as it comes.
//
// Failures: those of FileSource::open ("lecture audio : …"), of either
// reader (the WAV reader's own when neither decodes a .wav), and
// "son trop long : plus de {} s".
Result<DecodedSound> decode_audio_part(ByteSource& source,
                                       std::optional<std::string_view> extension,
                                       const ConversionOptions& options);
Result<DecodedSound> decode_audio_part(const std::string& path, const ConversionOptions& options);

// decode_audio_part, then the options (apply_options). A part the sound
// cannot give fails with range_problem's reason.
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
