/*
 * Turns a file, a byte source or bytes in memory into mono samples at the board's rate.
 * decode_audio_part streams the bytes through a reader into a BoardRateConverter, which handles
 * each block as it arrives and keeps only the asked range. with_options then checks the range
 * against the decoded length and applies trimming, normalising and fades. A .wav name tries the
 * WAV reader first and, when that reader refuses the file, rewinds the source and hands it to the
 * general decoder.
 */
#include "audio/decode_audio_file.h"

#include "audio/audio_file.h"
#include "audio/board_rate_converter.h"
#include "audio/byte_source.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/ffmpeg_module.h"
#include "audio/file_extension.h"
#include "audio/wav_reader.h"

namespace tovexa::audio {

namespace {

// Hands every block on, noting that one came.
class WatchedSink final : public DecodedSink {
public:
    explicit WatchedSink(DecodedSink& sink) : sink_(sink) {}
    void expect(std::uint64_t frames, unsigned channels, unsigned rate) override {
        sink_.expect(frames, channels, rate);
    }
    Status take(std::span<const std::int16_t> interleaved, unsigned channels,
                unsigned rate) override {
        // Set before forwarding, so a block the sink then refuses still counts as sound reached.
        reached_ = true;
        return sink_.take(interleaved, channels, rate);
    }
    bool reached() const { return reached_; }

private:
    DecodedSink& sink_;
    bool reached_ = false;
};

Status decode_into(ByteSource& source, std::optional<std::string_view> extension, DecodedSink& sink,
                   std::size_t max_length) {
    if (!takes_wav_reader(extension))
        return decode_with_ffmpeg(source, extension, sink, max_length);
    // Kept so that a refused file is read again from the byte where the WAV reader began, not from
    // wherever it stopped.
    const std::uint64_t start = source.position();
    WavReading read = read_wav(source, sink);
    // Only a refusal goes on to the general decoder; a WAV the reader took returns its own status,
    // success or failure.
    if (!read.refused)
        return std::move(read.status);
    // 24-bit, float, RF64, ADPCM, an MP3 under a .wav name…: what the
    // general decoder makes of the same bytes under any other name.
    source.seek(start);
    // reached() afterwards tells whether the general decoder produced any block, in which case its
    // own status is the one reported.
    WatchedSink watched(sink);
    Status general = decode_with_ffmpeg(source, extension, watched, max_length);
    // Where the general decoder found no sound either, the WAV reader says
    // best what is wrong with a .wav; unless the decoder is missing, which
    // is what the user must see to.
    if (general || watched.reached() || !ffmpeg_module())
        return general;
    return std::move(read.status);
}

}  // namespace

Result<DecodedSound> decode_audio_part(ByteSource& source,
                                       std::optional<std::string_view> extension,
                                       const ConversionOptions& options) {
    BoardRateConverter converter(options.max_samples, options.abandoned, options.range);
    // The general decoder's own guard counts what comes before the part too.
    const std::size_t max_length =
        MAX_BUFFER_SAMPLES + (options.range ? options.range->start : std::size_t{0});
    // With a range starting at 1 000 000, the guard allows MAX_BUFFER_SAMPLES + 1 000 000 samples,
    // so the lead-in before the part does not use up the limit.
    Status decoded = decode_into(source, extension, converter, max_length);
    // A failure is returned only while the part is still incomplete; once the converter holds the
    // whole part, a later failure does not discard it.
    if (!decoded && !converter.part_complete()) {
        return std::move(decoded).take_error();
    }
    // Read before finish(), which takes the converter as an rvalue.
    const std::size_t length = static_cast<std::size_t>(converter.length());
    return DecodedSound{std::move(converter).finish(), length};
}

Result<DecodedSound> decode_audio_part(const std::string& path, const ConversionOptions& options) {
    auto source = FileSource::open(path);
    if (!source) {
        return std::move(source).take_error();
    }
    // Without an extension the decoders judge by content alone; the string lives in this frame, so
    // the view passed on stays valid for the call.
    const std::optional<std::string> extension = audio_file_extension(path);
    return decode_audio_part(
        **source, extension ? std::optional<std::string_view>(*extension) : std::nullopt, options);
}

namespace {

Result<std::vector<std::int16_t>> with_options(Result<DecodedSound> part,
                                               const ConversionOptions& options) {
    if (!part) {
        return std::move(part).take_error();
    }
    if (options.range) {
        // A range the decoded length cannot give fails with range_problem's reason before any
        // option runs.
        if (auto problem = range_problem(*options.range, part->sound_length))
            return fail(*problem);
    }
    apply_options(part->samples, options);
    return std::move(part->samples);
}

}  // namespace

Result<std::vector<std::int16_t>> decode_audio_source(ByteSource& source,
                                                      std::optional<std::string_view> extension,
                                                      const ConversionOptions& options) {
    return with_options(decode_audio_part(source, extension, options), options);
}

Result<std::vector<std::int16_t>> decode_audio_bytes(std::span<const std::uint8_t> bytes,
                                                     std::optional<std::string_view> extension,
                                                     const ConversionOptions& options) {
    // The source wraps the span, whose bytes must stay valid until decoding returns.
    MemorySource source(bytes);
    return decode_audio_source(source, extension, options);
}

Result<std::vector<std::int16_t>> decode_audio_file(const std::string& path,
                                                    const ConversionOptions& options) {
    return with_options(decode_audio_part(path, options), options);
}

}  // namespace tovexa::audio
