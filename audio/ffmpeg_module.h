#pragma once
// FFmpeg's part of the program, in a module of its own (common/own_module.h):
// FFmpeg needs a hundred libraries that the window would otherwise wait for
// at every start, though most runs decode nothing or only WAV.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "audio/byte_source.h"
#include "audio/decoded_audio.h"
#include "audio/wav_muxer.h"
#include "common/result.h"

namespace tovexa::audio {

// What the module hands over. Its entry's name carries the layout's
// version: a module left from another build is refused rather than called.
struct FfmpegModule {
    Status (*decode)(ByteSource& source, std::optional<std::string_view> extension,
                     DecodedSink& sink, std::size_t max_length);
    Status (*mux_wav)(std::span<const std::int16_t> samples, MuxOutput& output);
};
inline constexpr const char* FFMPEG_MODULE_ENTRY = "tovexa_ffmpeg_module_v1";

// Loaded once, by whichever thread needs it first; a failure (a module
// missing or damaged) is said every time it is asked for.
Result<const FfmpegModule*> ffmpeg_module();

}  // namespace tovexa::audio
