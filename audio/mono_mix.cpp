#include "audio/mono_mix.h"

namespace tovexa::audio {

std::vector<std::int16_t> mix_to_mono(std::vector<std::int16_t> interleaved, unsigned channels) {
    if (channels <= 1) {
        return interleaved;
    }
    const std::size_t count = interleaved.size();
    const auto divisor = static_cast<std::int64_t>(channels);
    std::vector<std::int16_t> mono;
    mono.reserve((count + channels - 1) / channels);
    for (std::size_t start = 0; start < count; start += channels) {
        const std::size_t end = count - start < channels ? count : start + channels;
        // 64 bits so that no channel count can overflow; equal to a 32-bit sum
        // wherever that one fits.
        std::int64_t sum = 0;
        for (std::size_t i = start; i < end; ++i) {
            sum += interleaved[i];
        }
        mono.push_back(static_cast<std::int16_t>(sum / divisor));
    }
    return mono;
}

}  // namespace tovexa::audio
