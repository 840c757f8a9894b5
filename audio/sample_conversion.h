#pragma once
// Conversion of decoded samples, whatever their encoding, to signed 16-bit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovexa::audio {

enum class SampleEncoding { U8, S16, S32, S64, F32, F64 };

struct SampleLayout {
    SampleEncoding encoding;
    bool planar;  // one plane per channel rather than one interleaved plane
};

// Floating point: clamped to -1..1, times 32768, truncated toward zero, then
// limited to the 16-bit range; NaN, which no scale can place, gives 0.
std::int16_t s16_from_float(double sample);
// The top bit is inverted, then the byte becomes the high byte.
std::int16_t s16_from_u8(std::uint8_t sample);
// The 16 most significant bits.
std::int16_t s16_from_s32(std::int32_t sample);
std::int16_t s16_from_s64(std::int64_t sample);

// Appends `frames` frames of `channels` samples, interleaved, to `out`.
// `planes` holds one pointer, or one per channel when the layout is planar;
// the bytes are in the machine's order, as decoders hand them out.
void append_as_s16(SampleLayout layout, const std::uint8_t* const* planes, std::size_t frames,
                   unsigned channels, std::vector<std::int16_t>& out);

}  // namespace tovexa::audio
