/*
 * Turns an FFmpeg error code into FFmpeg's own text, prefixed with the kind of failure, so that
 * callers put their own context in front.
 */
#include "audio/ffmpeg/errors.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace tovexa::audio {

std::string describe_av_error(int error) {
    // Zeroed so that text stays a terminated string whatever av_strerror writes into it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    switch (error) {
        case AVERROR_INVALIDDATA:
            return std::string("malformed stream: ") + text;
        case AVERROR_PATCHWELCOME:
        case AVERROR_EXPERIMENTAL:
        case AVERROR_DECODER_NOT_FOUND:
        case AVERROR_DEMUXER_NOT_FOUND:
        case AVERROR_STREAM_NOT_FOUND:
        case AVERROR_PROTOCOL_NOT_FOUND:
        case AVERROR(ENOSYS):
            return std::string("unsupported feature: ") + text;
        case AVERROR(ESPIPE):
            return std::string("seek error: ") + text;
        case AVERROR(ENOMEM):
        case AVERROR_BUFFER_TOO_SMALL:
            return std::string("limit reached: ") + text;
        case AVERROR_INPUT_CHANGED:
        case AVERROR_OUTPUT_CHANGED:
            // These two codes give a fixed description without FFmpeg's text.
            return "decoder needs to be reset";
        default:
            return text;
    }
}

}  // namespace tovexa::audio
