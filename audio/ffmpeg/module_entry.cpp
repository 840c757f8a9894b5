// The one symbol the FFmpeg module shows: everything else in it is hidden.

#include "audio/ffmpeg/decoding.h"
#include "audio/ffmpeg/wav_muxing.h"
#include "audio/ffmpeg_module.h"

extern "C" __attribute__((visibility("default"))) const tovexa::audio::FfmpegModule*
tovexa_ffmpeg_module_v1() {
    static constexpr tovexa::audio::FfmpegModule module{&tovexa::audio::ffmpeg::decode,
                                                        &tovexa::audio::ffmpeg::mux_wav};
    return &module;
}
