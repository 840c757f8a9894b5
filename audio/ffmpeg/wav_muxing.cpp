/*
 * Writes 16-bit mono samples at BOARD_SAMPLE_RATE as a WAV file through FFmpeg's "wav" muxer, with
 * every byte going to a MuxOutput instead of anything FFmpeg opens itself. mux_wav builds a
 * write-only custom I/O context whose callbacks forward to the output, allocates the muxer and
 * gives it its single stream through configure. It then writes the header, the samples in packets
 * of at most PACKET_SAMPLES, and the trailer, in that order. The unique_ptr deleters free the I/O
 * context, its buffer, the muxer and the packet when mux_wav returns.
 */
#include "audio/ffmpeg/wav_muxing.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "audio/board_format.h"
#include "audio/ffmpeg/errors.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace tovexa::audio {

namespace {

// The samples are handed to the muxer as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr int BUFFER_SIZE = 64 * 1024;
// Samples per packet, so each packet is 64 KiB like the I/O buffer; 100 000 samples go out as 32
// 768, 32 768, 32 768 and 1 696.
constexpr std::size_t PACKET_SAMPLES = 32 * 1024;

// FFmpeg 6.1 made the written bytes const.
#if defined(FF_API_AVIO_WRITE_NONCONST) && !FF_API_AVIO_WRITE_NONCONST
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

// A negative result from the output is passed through as FFmpeg's error; otherwise the whole size
// is reported as written.
int write_bytes(void* opaque, WrittenBytes bytes, int size) {
    const int written =
        static_cast<MuxOutput*>(opaque)->write({bytes, static_cast<std::size_t>(size)});
    return written < 0 ? written : size;
}

std::int64_t seek_to(void* opaque, std::int64_t offset, int whence) {
    // FFmpeg asks for the output's size with AVSEEK_SIZE; ENOSYS tells it that size is unknown.
    // The AVSEEK_FORCE bit is stripped so the output only ever sees the plain whence values.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        return AVERROR(ENOSYS);
    }
    return static_cast<MuxOutput*>(opaque)->seek(offset, whence & ~AVSEEK_FORCE);
}

struct OutputCloser {
    void operator()(AVIOContext* context) const {
        // Frees the context's current buffer, which FFmpeg may have replaced, before the context
        // itself.
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};
struct MuxerFreer {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

Error write_failure(int error) {
    return fail("écriture audio : " + describe_av_error(error));
}

Status configure(AVFormatContext& muxer) {
    // Neither the library's version nor anything else that varies from one
    // build to the next goes into the file.
    muxer.flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(&muxer, nullptr);
    if (stream == nullptr) {
        return write_failure(AVERROR(ENOMEM));
    }
    AVCodecParameters& params = *stream->codecpar;
    params.codec_type = AVMEDIA_TYPE_AUDIO;
    params.codec_id = AV_CODEC_ID_PCM_S16LE;
    params.sample_rate = static_cast<int>(BOARD_SAMPLE_RATE);
    // One channel, with FFmpeg's default layout for that count.
    av_channel_layout_default(&params.ch_layout, 1);
    params.bits_per_coded_sample = 16;
    // Two bytes per frame: one 16-bit sample. The bit rate is rate × 16, so 705 600 bits per
    // second at 44 100 Hz.
    params.block_align = 2;
    params.bit_rate = static_cast<std::int64_t>(BOARD_SAMPLE_RATE) * 16;
    // With a time base of 1/rate, a timestamp is simply a sample index.
    stream->time_base = AVRational{1, static_cast<int>(BOARD_SAMPLE_RATE)};
    return {};
}

}  // namespace

namespace ffmpeg {

Status mux_wav(std::span<const std::int16_t> samples, MuxOutput& output) {
    // The buffer must come from av_malloc because FFmpeg may free or replace it.
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_SIZE));
    if (buffer == nullptr) {
        return write_failure(AVERROR(ENOMEM));
    }
    std::unique_ptr<AVIOContext, OutputCloser> io(
        avio_alloc_context(buffer, BUFFER_SIZE, 1, &output, nullptr, &write_bytes, &seek_to));
    if (!io) {
        // The context was not made, so the buffer is still ours to free.
        av_free(buffer);
        return write_failure(AVERROR(ENOMEM));
    }
    AVFormatContext* raw = nullptr;
    if (const int allocated = avformat_alloc_output_context2(&raw, nullptr, "wav", nullptr);
        allocated < 0) {
        return write_failure(allocated);
    }
    std::unique_ptr<AVFormatContext, MuxerFreer> muxer(raw);
    if (Status configured = configure(*muxer); !configured) {
        return configured;
    }
    // The muxer does not take ownership of pb; io's deleter frees it.
    muxer->pb = io.get();
    if (const int written = avformat_write_header(muxer.get(), nullptr); written < 0) {
        return write_failure(written);
    }
    // Stream 0 is the only one configure adds. The header may change its time base, which is why
    // timestamps are rescaled from 1/rate below rather than assumed.
    AVStream& stream = *muxer->streams[0];
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    if (!packet) {
        return write_failure(AVERROR(ENOMEM));
    }
    // An empty span writes no packets, only the header and trailer.
    for (std::size_t at = 0; at < samples.size(); at += PACKET_SAMPLES) {
        const std::size_t count = std::min(PACKET_SAMPLES, samples.size() - at);
        // The muxer only reads the packet's bytes, during the call.
        packet->data =
            reinterpret_cast<std::uint8_t*>(const_cast<std::int16_t*>(samples.data() + at));
        packet->size = static_cast<int>(count * sizeof(std::int16_t));
        packet->stream_index = 0;
        // With the time base left at 1/rate, the packet starting at sample 32 768 gets pts and dts
        // 32 768, and duration equals its sample count.
        packet->pts = packet->dts =
            av_rescale_q(static_cast<std::int64_t>(at),
                         AVRational{1, static_cast<int>(BOARD_SAMPLE_RATE)}, stream.time_base);
        packet->duration =
            av_rescale_q(static_cast<std::int64_t>(count),
                         AVRational{1, static_cast<int>(BOARD_SAMPLE_RATE)}, stream.time_base);
        if (const int written = av_write_frame(muxer.get(), packet.get()); written < 0) {
            return write_failure(written);
        }
    }
    if (const int written = av_write_trailer(muxer.get()); written < 0) {
        return write_failure(written);
    }
    // Bytes still buffered go out only on flush, and a write failure there shows up only in
    // io->error.
    avio_flush(io.get());
    if (io->error < 0) {
        return write_failure(io->error);
    }
    return {};
}

}  // namespace ffmpeg
}  // namespace tovexa::audio
