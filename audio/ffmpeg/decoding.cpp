#include "audio/ffmpeg/decoding.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "audio/board_format.h"
#include "audio/ffmpeg/errors.h"
#include "audio/ffmpeg/source_input.h"
#include "audio/sample_conversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace tovexa::audio {

namespace {

// FFmpeg itself keeps probing below this score and warns of a possible
// misdetection at it; lower guesses come from the extension or a stray frame
// marker in unrelated bytes (a text file named .mp3), not from the content.
constexpr int MIN_PROBE_SCORE = AVPROBE_SCORE_RETRY;
// A file of only a few frames gets a low score too (FFmpeg's MP3 probe
// gives three frames a score of 1, and FFmpeg's own tools decode them
// all the same). Such a weak guess is kept when the track's packets turn
// out to make up at least this share of the file: a short sound, not a
// marker lost in unrelated bytes.
constexpr std::uint64_t WEAK_GUESS_COVERAGE_PERCENT = 75;

const char* const NO_FORMAT =
    "MP3 illisible : unsupported feature: core (probe): no suitable format reader found";
const char* const NO_DECODER = "décodeur MP3 : unsupported feature: core (codec):unsupported codec";

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// The program writes nothing to standard error; FFmpeg's warnings go too.
void silence_ffmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Demuxers such as HLS or MOV references would follow names found in the
// file; only the chosen file may be read.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

Error open_failure(int error) {
    return fail("MP3 illisible : " + describe_av_error(error));
}
Error decoder_failure(int error) {
    return fail("décodeur MP3 : " + describe_av_error(error));
}
Error decode_failure(int error) {
    return fail("décodage MP3 : " + describe_av_error(error));
}

struct Container {
    FormatPtr context;
    bool weak_guess;  // probed below MIN_PROBE_SCORE, to be confirmed by its packets
};

Result<Container> open_container(SourceInput& input, std::optional<std::string_view> extension) {
    if (input.context() == nullptr) {
        return open_failure(AVERROR(ENOMEM));
    }
    // The probe weighs a name's extension; the name is never opened.
    const std::string name = extension ? "x." + std::string(*extension) : std::string();
    const AVInputFormat* format = nullptr;
    const int score = av_probe_input_buffer2(input.context(), &format, name.c_str(), nullptr, 0, 0);
    if (score <= 0 || format == nullptr) {
        return fail(NO_FORMAT);
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        return open_failure(AVERROR(ENOMEM));
    }
    raw->pb = input.context();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = refuse_nested_open;
    // On failure FFmpeg frees the context itself.
    const int opened = avformat_open_input(&raw, name.c_str(), format, nullptr);
    if (opened < 0) {
        // A weak guess that does not even open was no format at all.
        return score < MIN_PROBE_SCORE ? fail(NO_FORMAT) : open_failure(opened);
    }
    FormatPtr container(raw);
    // Like FFmpeg's own tools, go on without the extra details when the
    // look-ahead fails: the decoder finds them in the packets.
    (void)avformat_find_stream_info(container.get(), nullptr);
    return Container{std::move(container), score < MIN_PROBE_SCORE};
}

// The first sound track whose codec the container identifies. Cover art and
// video tracks are passed over even when they come first.
const AVStream* first_audio_track(const AVFormatContext& container) {
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        const AVCodecParameters* params = container.streams[i]->codecpar;
        if (params->codec_type == AVMEDIA_TYPE_AUDIO && params->codec_id != AV_CODEC_ID_NONE) {
            return container.streams[i];
        }
    }
    return nullptr;
}

Result<CodecPtr> open_decoder(const AVStream& track) {
    const AVCodec* codec = avcodec_find_decoder(track.codecpar->codec_id);
    if (codec == nullptr) {
        return fail(NO_DECODER);
    }
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        return decoder_failure(AVERROR(ENOMEM));
    }
    int error = avcodec_parameters_to_context(decoder.get(), track.codecpar);
    if (error >= 0) {
        decoder->pkt_timebase = track.time_base;
        // Codecs that can decode several blocks at once on threads (FLAC,
        // ALAC) do so, as FFmpeg's own tools have them do.
        if ((codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) != 0) {
            decoder->thread_type = FF_THREAD_FRAME;
            decoder->thread_count = 0;
        }
        error = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (error < 0) {
        return decoder_failure(error);
    }
    return decoder;
}

// The container's announced length in frames, 0 when it has none.
std::uint64_t expected_frames(const AVFormatContext& container, const AVStream& track) {
    const AVCodecParameters& params = *track.codecpar;
    if (container.duration <= 0 || params.sample_rate <= 0) {
        return 0;
    }
    // A little over, since the figure is rounded, so that it is one
    // allocation; kept where a double converts exactly.
    const double seconds = static_cast<double>(container.duration) / AV_TIME_BASE * 1.01;
    return static_cast<std::uint64_t>(std::min(seconds * params.sample_rate, 0x1p53));
}

std::optional<SampleLayout> layout_of(int format) {
    const auto sample_format = static_cast<AVSampleFormat>(format);
    const bool planar = av_sample_fmt_is_planar(sample_format) != 0;
    switch (av_get_packed_sample_fmt(sample_format)) {
        case AV_SAMPLE_FMT_U8:
            return SampleLayout{SampleEncoding::U8, planar};
        case AV_SAMPLE_FMT_S16:
            return SampleLayout{SampleEncoding::S16, planar};
        case AV_SAMPLE_FMT_S32:
            return SampleLayout{SampleEncoding::S32, planar};
        case AV_SAMPLE_FMT_S64:
            return SampleLayout{SampleEncoding::S64, planar};
        case AV_SAMPLE_FMT_FLT:
            return SampleLayout{SampleEncoding::F32, planar};
        case AV_SAMPLE_FMT_DBL:
            return SampleLayout{SampleEncoding::F64, planar};
        default:
            return std::nullopt;
    }
}

class Decoding {
public:
    Decoding(AVCodecContext& decoder, DecodedSink& sink, std::size_t max_length)
        : decoder_(decoder), sink_(sink), max_length_(max_length), frame_(av_frame_alloc()) {}

    // Sends one packet (null to flush) and hands on every block it yields.
    Status feed(const AVPacket* packet) {
        if (!frame_) {
            return decode_failure(AVERROR(ENOMEM));
        }
        // A malformed block is skipped, whether its failure comes back here
        // or from a receive: the packet sent is taken all the same, and with
        // decoding threads the failure may be that of an earlier packet,
        // reported a few packets late (or at the end, while the last blocks
        // drain), with good blocks still to receive after it.
        const int sent = avcodec_send_packet(&decoder_, packet);
        if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR_INVALIDDATA) {
            return decode_failure(sent);
        }
        while (true) {
            const int received = avcodec_receive_frame(&decoder_, frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return {};
            }
            if (received == AVERROR_INVALIDDATA) {
                continue;
            }
            if (received < 0) {
                return decode_failure(received);
            }
            Status handed = hand_on(*frame_);
            av_frame_unref(frame_.get());
            if (!handed) {
                return handed;
            }
        }
    }

    std::size_t decoded() const { return decoded_frames_; }

private:
    Status hand_on(const AVFrame& frame) {
        const auto layout = layout_of(frame.format);
        if (!layout) {
            return fail("décodage MP3 : unsupported feature: sample format");
        }
        const unsigned channels = static_cast<unsigned>(std::max(frame.ch_layout.nb_channels, 1));
        const auto frames = static_cast<std::size_t>(std::max(frame.nb_samples, 0));
        const auto rate = static_cast<unsigned>(std::max(frame.sample_rate, 0));
        // The length, not the count of samples: a 384 kHz eight-channel file
        // has 70 times as many per second as the board keeps.
        const std::uint64_t length = board_length(frames, rate);
        if (length > max_length_ - decoded_length_) {
            return fail("décodage MP3 : limit reached: longer than " + std::to_string(max_length_) +
                        " samples at 44100 Hz");
        }
        decoded_length_ += length;
        decoded_frames_ += frames;
        block_.clear();
        append_as_s16(*layout, frame.extended_data, frames, channels, block_);
        return sink_.take(block_, channels, rate);
    }

    // Frames at `rate` as frames at the board's rate, rounded up; a rate of
    // 0, which the resampler leaves alone, counts them as they are.
    static std::uint64_t board_length(std::size_t frames, unsigned rate) {
        if (rate == 0)
            return frames;
        return (std::uint64_t{frames} * BOARD_SAMPLE_RATE + rate - 1) / rate;
    }

    AVCodecContext& decoder_;
    DecodedSink& sink_;
    std::uint64_t max_length_;
    FramePtr frame_;
    std::vector<std::int16_t> block_;  // the current block, reused
    std::uint64_t decoded_length_ = 0;
    std::size_t decoded_frames_ = 0;
};

}  // namespace

namespace ffmpeg {

Status decode(ByteSource& source, std::optional<std::string_view> extension, DecodedSink& sink,
              std::size_t max_length) {
    silence_ffmpeg();
    SourceInput input(source);
    auto container = open_container(input, extension);
    if (!container) {
        return std::move(container).take_error();
    }
    const AVStream* track = first_audio_track(*container->context);
    if (track == nullptr && container->weak_guess) {
        return fail(NO_FORMAT);
    }
    if (track == nullptr) {
        return fail("aucune piste audio dans le MP3");
    }
    auto decoder = open_decoder(*track);
    if (!decoder) {
        return std::move(decoder).take_error();
    }

    sink.expect(expected_frames(*container->context, *track),
                static_cast<unsigned>(std::max(track->codecpar->ch_layout.nb_channels, 1)),
                static_cast<unsigned>(std::max(track->codecpar->sample_rate, 0)));
    Decoding decoding(**decoder, sink, max_length);
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return decode_failure(AVERROR(ENOMEM));
    }
    // Any failure to read the next packet, end of stream included, ends the
    // reading quietly with what was decoded so far.
    std::uint64_t track_bytes = 0;
    while (av_read_frame(container->context.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == track->index;
        track_bytes += ours ? static_cast<std::uint64_t>(std::max(packet->size, 0)) : 0;
        Status fed = ours ? decoding.feed(packet.get()) : Status{};
        av_packet_unref(packet.get());
        if (!fed) {
            return fed;
        }
    }
    if (Status flushed = decoding.feed(nullptr); !flushed) {
        return flushed;
    }
    if (container->weak_guess && track_bytes * 100 < source.size() * WEAK_GUESS_COVERAGE_PERCENT) {
        return fail(NO_FORMAT);
    }
    if (decoding.decoded() == 0) {
        return fail("MP3 vide ou non décodable");
    }
    return {};
}

}  // namespace ffmpeg
}  // namespace tovexa::audio
