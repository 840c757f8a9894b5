#include "audio/mono_mix.h"

namespace tovexa::audio {

namespace {

// Each output index is at most its group's first input index, so the mono
// samples can be written over the buffer they come from.
template <unsigned Fixed>
void mix_in_place(std::vector<std::int16_t>& buffer, unsigned runtime_channels) {
    const std::size_t channels = Fixed != 0 ? Fixed : runtime_channels;
    const std::size_t count = buffer.size();
    // 64 bits so that no channel count can overflow; equal to a 32-bit sum
    // wherever that one fits.
    const auto divisor = static_cast<std::int64_t>(channels);
    std::size_t out = 0;
    for (std::size_t start = 0; start < count; start += channels, ++out) {
        const std::size_t end = count - start < channels ? count : start + channels;
        std::int64_t sum = 0;
        for (std::size_t i = start; i < end; ++i) {
            sum += buffer[i];
        }
        buffer[out] = static_cast<std::int16_t>(sum / divisor);
    }
    buffer.resize(out);
}

}  // namespace

std::vector<std::int16_t> mix_to_mono(std::vector<std::int16_t> interleaved, unsigned channels) {
    if (channels <= 1) {
        return interleaved;
    }
    // Stereo is the usual case; a constant divisor spares a division per sample.
    if (channels == 2) {
        mix_in_place<2>(interleaved, channels);
    } else {
        mix_in_place<0>(interleaved, channels);
    }
    return interleaved;
}

}  // namespace tovexa::audio
