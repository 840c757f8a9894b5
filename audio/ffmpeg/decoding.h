#pragma once
// FFmpeg's container probing and codecs behind decode_with_ffmpeg (see
// audio/ffmpeg_decoder.h for what it does and says), as the FFmpeg module
// holds it.

#include <cstddef>
#include <optional>
#include <string_view>

#include "audio/byte_source.h"
#include "audio/decoded_audio.h"
#include "common/result.h"

namespace tovexa::audio::ffmpeg {

Status decode(ByteSource& source, std::optional<std::string_view> extension, DecodedSink& sink,
              std::size_t max_length);

}  // namespace tovexa::audio::ffmpeg
