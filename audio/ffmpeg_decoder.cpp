/*
 * Sends decoding to the FFmpeg module loaded at run time, and wraps bytes in memory as a source
 * whose decoded blocks are collected into one buffer.
 */
#include "audio/ffmpeg_decoder.h"

#include "audio/ffmpeg_module.h"

namespace tovexa::audio {

namespace {
// The format CollectedAudio holds before any decoded block arrives.
constexpr unsigned START_SAMPLE_RATE = 44100;
constexpr unsigned START_CHANNELS = 1;
}  // namespace

Status decode_with_ffmpeg(ByteSource& source, std::optional<std::string_view> extension,
                          DecodedSink& sink, std::size_t max_length) {
    const Result<const FfmpegModule*> module = ffmpeg_module();
    // A module that cannot be loaded fails the decode, with the loading error after this prefix.
    if (!module)
        return fail("décodeur audio indisponible : " + module.error());
    return (*module)->decode(source, extension, sink, max_length);
}

Result<DecodedAudio> decode_with_ffmpeg(std::span<const std::uint8_t> bytes,
                                        std::optional<std::string_view> extension,
                                        std::size_t max_length) {
    MemorySource source(bytes);
    CollectedAudio collected({{}, START_CHANNELS, START_SAMPLE_RATE});
    if (Status decoded = decode_with_ffmpeg(source, extension, collected, max_length); !decoded) {
        return std::move(decoded).take_error();
    }
    return std::move(collected).take_audio();
}

}  // namespace tovexa::audio
