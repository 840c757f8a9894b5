#include "audio/decode_audio_file.h"

#include "audio/board_format.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/file_extension.h"
#include "audio/mono_mix.h"
#include "audio/resample.h"
#include "audio/wav_reader.h"
#include "common/file_bytes.h"

namespace tovexa::audio {

Result<std::vector<std::int16_t>> decode_audio_bytes(std::span<const std::uint8_t> bytes,
                                                     std::optional<std::string_view> extension) {
    auto decoded =
        takes_wav_reader(extension) ? read_wav(bytes) : decode_with_ffmpeg(bytes, extension);
    if (!decoded) {
        return std::move(decoded).take_error();
    }
    std::vector<std::int16_t> mono = mix_to_mono(std::move(decoded->samples), decoded->channels);
    const std::uint64_t length = resampled_length(mono.size(), decoded->sample_rate);
    if (length > MAX_BUFFER_SAMPLES) {
        return fail("son trop long : limit reached: more than " +
                    std::to_string(MAX_BUFFER_SAMPLES) + " samples at 44100 Hz");
    }
    return resample_to_board_rate(std::move(mono), decoded->sample_rate);
}

Result<std::vector<std::int16_t>> decode_audio_file(const std::string& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) {
        return fail("lecture audio : " + bytes.error());
    }
    const std::optional<std::string> extension = audio_file_extension(path);
    return decode_audio_bytes(
        *bytes, extension ? std::optional<std::string_view>(*extension) : std::nullopt);
}

}  // namespace tovexa::audio
