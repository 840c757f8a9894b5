#pragma once
// FFmpeg's "wav" muxer writing mono 16-bit samples at 44 100 Hz into an
// output of ours.

#include <cstdint>
#include <span>

#include "common/result.h"

namespace tovexa::audio {

// Where the muxer's bytes go. The muxer writes the header, the samples,
// then seeks back to fill in the lengths and returns to the end.
class MuxOutput {
public:
    virtual ~MuxOutput() = default;
    // All of `bytes` at the current position: 0, or a negative FFmpeg code.
    virtual int write(std::span<const std::uint8_t> bytes) = 0;
    // As lseek does (SEEK_SET, SEEK_CUR, SEEK_END): the new position, or a
    // negative FFmpeg code.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
};

// Failures: "écriture audio : {description}".
Status mux_wav(std::span<const std::int16_t> samples, MuxOutput& output);

}  // namespace tovexa::audio
