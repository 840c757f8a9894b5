#pragma once
// FFmpeg's "wav" muxer behind mux_wav (audio/wav_muxer.h), as the FFmpeg
// module holds it.

#include <cstdint>
#include <span>

#include "audio/wav_muxer.h"
#include "common/result.h"

namespace tovexa::audio::ffmpeg {

Status mux_wav(std::span<const std::int16_t> samples, MuxOutput& output);

}  // namespace tovexa::audio::ffmpeg
