// The general decoder over arbitrary bytes in memory, with the first byte
// choosing the extension hint. Linked in rather than loaded as the program
// loads it, so that the fuzzer sees its coverage from the first run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "audio/decoded_audio.h"
#include "audio/ffmpeg/decoding.h"
#include "audio/mono_mix.h"

namespace {
constexpr std::array<std::string_view, 9> HINTS = {"",     "mp3", "m4a", "flac", "ogg",
                                                   "aiff", "caf", "wav", "m3u8"};
// A second and a half at the board's rate: a bound on the length, so that
// even many channels at a high rate stay small enough to keep each run quick.
constexpr std::size_t MAX_LENGTH = std::size_t{1} << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view hint = HINTS[data[0] % HINTS.size()];
    tovexa::audio::MemorySource source({data + 1, size - 1});
    tovexa::audio::CollectedAudio collected({{}, 1, 44100});
    if (!tovexa::audio::ffmpeg::decode(
            source, hint.empty() ? std::nullopt : std::optional(hint), collected, MAX_LENGTH)) {
        return 0;
    }
    auto decoded = std::move(collected).take_audio();
    if (decoded.samples.empty() || decoded.channels == 0) {
        __builtin_trap();
    }
    tovexa::audio::mix_to_mono(std::move(decoded.samples), decoded.channels);
    return 0;
}
