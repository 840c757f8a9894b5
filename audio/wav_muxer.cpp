/*
 * Hands the samples and the output to the FFmpeg module's mux_wav, and turns a missing module into
 * an "écriture audio" failure.
 */
#include "audio/wav_muxer.h"

#include "audio/ffmpeg_module.h"

namespace tovexa::audio {

Status mux_wav(std::span<const std::int16_t> samples, MuxOutput& output) {
    const Result<const FfmpegModule*> module = ffmpeg_module();
    if (!module)
        return fail("écriture audio : " + module.error());
    return (*module)->mux_wav(samples, output);
}

}  // namespace tovexa::audio
