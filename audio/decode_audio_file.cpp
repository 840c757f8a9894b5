#include "audio/decode_audio_file.h"

#include "audio/audio_file.h"
#include "audio/board_rate_converter.h"
#include "audio/byte_source.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/file_extension.h"
#include "audio/wav_reader.h"

namespace tovexa::audio {

Result<std::vector<std::int16_t>> decode_audio_source(ByteSource& source,
                                                      std::optional<std::string_view> extension,
                                                      const ConversionOptions& options) {
    BoardRateConverter converter(options.max_samples, options.abandoned);
    Status decoded = takes_wav_reader(extension) ? read_wav(source, converter)
                                                 : decode_with_ffmpeg(source, extension, converter);
    if (!decoded) {
        return std::move(decoded).take_error();
    }
    return convert_decoded(std::move(converter).finish(), options);
}

Result<std::vector<std::int16_t>> decode_audio_bytes(std::span<const std::uint8_t> bytes,
                                                     std::optional<std::string_view> extension,
                                                     const ConversionOptions& options) {
    MemorySource source(bytes);
    return decode_audio_source(source, extension, options);
}

Result<std::vector<std::int16_t>> decode_audio_file(const std::string& path,
                                                    const ConversionOptions& options) {
    auto source = FileSource::open(path);
    if (!source) {
        return std::move(source).take_error();
    }
    const std::optional<std::string> extension = audio_file_extension(path);
    return decode_audio_source(
        **source, extension ? std::optional<std::string_view>(*extension) : std::nullopt, options);
}

}  // namespace tovexa::audio
