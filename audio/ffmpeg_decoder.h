#pragma once
// The general decoder: FFmpeg's container probing and codecs, reading
// through one of our byte sources. The texts say "MP3" for every format
// that takes this road.
//
// Failures: "MP3 illisible : {}" (no container format recognised, or the
// recognised one cannot be opened), "aucune piste audio dans le MP3",
// "décodeur MP3 : {}", "décodage MP3 : {}", "MP3 vide ou non décodable",
// and the sink's own.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "audio/board_format.h"
#include "audio/byte_source.h"
#include "audio/decoded_audio.h"
#include "common/result.h"

namespace tovexa::audio {

// `extension` (without its dot) only weighs in the probing; the content
// decides. Each decoded block goes to `sink` as soon as it is decoded. A
// sound longer than `max_length` samples once brought to BOARD_SAMPLE_RATE
// fails with a "limit reached" text, whatever its own rate and channels.
Status decode_with_ffmpeg(ByteSource& source, std::optional<std::string_view> extension,
                          DecodedSink& sink, std::size_t max_length = MAX_BUFFER_SAMPLES);

// The whole sound of bytes in memory, with the channel count and rate of
// the last decoded block.
Result<DecodedAudio> decode_with_ffmpeg(std::span<const std::uint8_t> bytes,
                                        std::optional<std::string_view> extension,
                                        std::size_t max_length = MAX_BUFFER_SAMPLES);

}  // namespace tovexa::audio
