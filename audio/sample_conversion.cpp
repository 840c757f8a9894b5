/*
 * Converts decoded blocks in any of six sample encodings, planar or interleaved, to interleaved
 * signed 16-bit samples appended to a vector. append_as_s16 chooses the raw type and per-sample
 * conversion from the layout, and append_planes reads every sample through them. Integer encodings
 * keep their top bits; floating ones are clamped to −1..1 and scaled by 32768.
 */
#include "audio/sample_conversion.h"

#include <algorithm>
#include <cstring>

namespace tovexa::audio {

namespace {

template <typename Raw>
Raw load(const std::uint8_t* bytes) {
    // memcpy reads a sample from a byte pointer whatever its alignment.
    Raw value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <typename Raw, typename Convert>
void append_planes(const std::uint8_t* const* planes, bool planar, std::size_t frames,
                   unsigned channels, std::vector<std::int16_t>& out, Convert convert) {
    const std::size_t start = out.size();
    // One resize per block. An interleaved block needs frames × channels samples in planes[0]; a
    // planar one needs frames samples in each of `channels` planes.
    out.resize(start + frames * channels);
    std::int16_t* dest = out.data() + start;
    if (!planar) {
        const std::uint8_t* src = planes[0];
        for (std::size_t i = 0; i < frames * channels; ++i) {
            dest[i] = convert(load<Raw>(src + i * sizeof(Raw)));
        }
        return;
    }
    // Stereo, the usual case, frame by frame: a loop the compiler can run
    // several samples at a time.
    if (channels == 2) {
        const std::uint8_t* left = planes[0];
        const std::uint8_t* right = planes[1];
        for (std::size_t f = 0; f < frames; ++f) {
            dest[2 * f] = convert(load<Raw>(left + f * sizeof(Raw)));
            dest[2 * f + 1] = convert(load<Raw>(right + f * sizeof(Raw)));
        }
        return;
    }
    // Plane ch fills every channels-th slot starting at ch; with 3 channels, frame 1 of plane 2
    // lands in dest[5].
    for (unsigned ch = 0; ch < channels; ++ch) {
        const std::uint8_t* src = planes[ch];
        for (std::size_t f = 0; f < frames; ++f) {
            dest[f * channels + ch] = convert(load<Raw>(src + f * sizeof(Raw)));
        }
    }
}

// In the sample's own precision, which gives the same result as in double
// (the scale is a power of two), without branches, so that whole blocks
// convert at once. NaN fails every comparison and is caught by the last.
template <typename Float>
std::int16_t s16_from_floating(Float sample) {
    // Values outside −1..1 are clamped; NaN passes through here untouched.
    const Float limited = sample < Float(-1) ? Float(-1) : (sample > Float(1) ? Float(1) : sample);
    const Float known = limited == limited ? limited : Float(0);
    // The cast truncates toward zero: 0.5 gives 16384, −1 gives −32768, and 1 gives 32768, which
    // the min caps at 32767.
    const auto scaled = static_cast<std::int32_t>(known * Float(32768));
    return static_cast<std::int16_t>(std::min(scaled, 32767));
}

}  // namespace

std::int16_t s16_from_float(double sample) {
    return s16_from_floating(sample);
}

std::int16_t s16_from_u8(std::uint8_t sample) {
    // Unsigned 8-bit is offset by 128: 128 gives 0, 0 gives −32768 and 255 gives 32512.
    return static_cast<std::int16_t>(static_cast<std::int8_t>(sample ^ 0x80) * 256);
}

std::int16_t s16_from_s32(std::int32_t sample) {
    // Keeps the top 16 bits; the shift is arithmetic for negatives, so 0x12345678 gives 0x1234 and
    // −65536 gives −1.
    return static_cast<std::int16_t>(sample >> 16);
}

std::int16_t s16_from_s64(std::int64_t sample) {
    // Likewise keeps the top 16 of 64 bits.
    return static_cast<std::int16_t>(sample >> 48);
}

void append_as_s16(SampleLayout layout, const std::uint8_t* const* planes, std::size_t frames,
                   unsigned channels, std::vector<std::int16_t>& out) {
    const bool planar = layout.planar;
    switch (layout.encoding) {
        case SampleEncoding::U8:
            append_planes<std::uint8_t>(planes, planar, frames, channels, out, s16_from_u8);
            break;
        case SampleEncoding::S16:
            append_planes<std::int16_t>(planes, planar, frames, channels, out,
                                        [](std::int16_t s) { return s; });
            break;
        case SampleEncoding::S32:
            append_planes<std::int32_t>(planes, planar, frames, channels, out, s16_from_s32);
            break;
        case SampleEncoding::S64:
            append_planes<std::int64_t>(planes, planar, frames, channels, out, s16_from_s64);
            break;
        case SampleEncoding::F32:
            append_planes<float>(planes, planar, frames, channels, out, s16_from_floating<float>);
            break;
        case SampleEncoding::F64:
            append_planes<double>(planes, planar, frames, channels, out, s16_from_floating<double>);
            break;
    }
}

}  // namespace tovexa::audio
