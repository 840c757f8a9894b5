#pragma once
// Builds RIFF/WAVE files byte by byte, so that each malformed case is spelled
// out where it is tested.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tovexa::audio::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes tag(std::string_view four) {
    return Bytes(four.begin(), four.end());
}

// A chunk whose header states `length` (the body's size unless given), with
// the pad byte after an odd body.
inline Bytes chunk(std::string_view id, const Bytes& body, std::int64_t length = -1) {
    Bytes out = tag(id);
    put32(out, static_cast<std::uint32_t>(length < 0 ? std::int64_t(body.size()) : length));
    append(out, body);
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

inline Bytes riff_wave(std::initializer_list<Bytes> chunks) {
    Bytes body = tag("WAVE");
    for (const Bytes& c : chunks) {
        append(body, c);
    }
    Bytes out = tag("RIFF");
    put32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    return out;
}

inline constexpr std::uint16_t PCM = 1;
inline constexpr std::uint16_t FLOAT = 3;
inline constexpr std::uint16_t EXTENSIBLE = 0xFFFE;

struct Fmt {
    std::uint16_t tag = PCM;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    int block_align = -1;  // channels * bits / 8 unless given
};

// The 16 bytes every fmt chunk starts with.
inline Bytes fmt_body(const Fmt& f) {
    Bytes out;
    const auto align =
        static_cast<std::uint16_t>(f.block_align < 0 ? f.channels * (f.bits / 8) : f.block_align);
    put16(out, f.tag);
    put16(out, f.channels);
    put32(out, f.rate);
    put32(out, f.rate * align);
    put16(out, align);
    put16(out, f.bits);
    return out;
}

inline Bytes fmt_chunk(const Fmt& f) {
    return chunk("fmt ", fmt_body(f));
}

// WAVEFORMATEX: the 16 bytes and a cbSize.
inline Bytes fmt_ex_chunk(const Fmt& f, std::uint16_t cb_size) {
    Bytes body = fmt_body(f);
    put16(body, cb_size);
    return chunk("fmt ", body);
}

// WAVEFORMATEXTENSIBLE with a sub-format GUID built on `sub_tag`.
inline Bytes fmt_extensible_chunk(const Fmt& f, std::uint16_t valid_bits, std::uint16_t sub_tag,
                                  std::uint16_t cb_size = 22) {
    Bytes body = fmt_body(f);
    put16(body, cb_size);
    put16(body, valid_bits);
    put32(body, 0x4);  // channel mask: front centre
    put16(body, sub_tag);
    append(body,
           {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return chunk("fmt ", body);
}

inline Bytes s16_data(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t s : samples) {
        put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

inline Bytes f32_data(std::initializer_list<float> samples) {
    Bytes out;
    for (float s : samples) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof s);
        std::memcpy(&bits, &s, sizeof bits);
        put32(out, bits);
    }
    return out;
}

// A plain 16-bit PCM file.
inline Bytes wav16(const std::vector<std::int16_t>& samples, std::uint16_t channels = 1,
                   std::uint32_t rate = 44100) {
    return riff_wave({fmt_chunk({PCM, channels, rate, 16}), chunk("data", s16_data(samples))});
}

}  // namespace tovexa::audio::testing
