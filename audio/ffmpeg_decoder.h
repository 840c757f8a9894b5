#pragma once
// The general decoder: FFmpeg's container probing and codecs over bytes in
// memory. The texts say "MP3" for every format that takes this road.
//
// Failures: "MP3 illisible : {}" (no container format recognised, or the
// recognised one cannot be opened), "aucune piste audio dans le MP3",
// "décodeur MP3 : {}", "décodage MP3 : {}", "MP3 vide ou non décodable".

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "audio/board_format.h"
#include "audio/decoded_audio.h"
#include "common/result.h"

namespace tovexa::audio {

// `extension` (without its dot) only weighs in the probing; the content
// decides. The channel count and rate returned are those of the last decoded
// block. More than `max_samples` decoded samples fail with a "limit reached"
// text.
Result<DecodedAudio> decode_with_ffmpeg(std::span<const std::uint8_t> bytes,
                                        std::optional<std::string_view> extension,
                                        std::size_t max_samples = MAX_BUFFER_SAMPLES);

}  // namespace tovexa::audio
