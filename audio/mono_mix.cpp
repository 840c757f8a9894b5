#include "audio/mono_mix.h"

namespace tovexa::audio {

namespace {

template <unsigned Fixed>
void append_groups(std::span<const std::int16_t> in, unsigned runtime_channels,
                   std::vector<std::int16_t>& mono) {
    const std::size_t channels = Fixed != 0 ? Fixed : runtime_channels;
    const std::size_t count = in.size();
    // 64 bits so that no channel count can overflow; equal to a 32-bit sum
    // wherever that one fits.
    const auto divisor = static_cast<std::int64_t>(channels);
    const std::size_t start_size = mono.size();
    mono.resize(start_size + (count + channels - 1) / channels);
    std::int16_t* out = mono.data() + start_size;
    for (std::size_t start = 0; start < count; start += channels, ++out) {
        const std::size_t end = count - start < channels ? count : start + channels;
        std::int64_t sum = 0;
        for (std::size_t i = start; i < end; ++i) {
            sum += in[i];
        }
        *out = static_cast<std::int16_t>(sum / divisor);
    }
}

}  // namespace

void append_mono(std::span<const std::int16_t> interleaved, unsigned channels,
                 std::vector<std::int16_t>& mono) {
    if (channels <= 1) {
        mono.insert(mono.end(), interleaved.begin(), interleaved.end());
    } else if (channels == 2) {
        // Stereo is the usual case; a constant divisor spares a division per sample.
        append_groups<2>(interleaved, channels, mono);
    } else {
        append_groups<0>(interleaved, channels, mono);
    }
}

std::vector<std::int16_t> mix_to_mono(std::vector<std::int16_t> interleaved, unsigned channels) {
    if (channels <= 1) {
        return interleaved;
    }
    std::vector<std::int16_t> mono;
    append_mono(interleaved, channels, mono);
    return mono;
}

}  // namespace tovexa::audio
