#pragma once
// The board's sound as a WAV file: 16-bit PCM, mono, 44 100 Hz, written by
// FFmpeg's "wav" muxer.
//
// Failures: "écriture audio : {system or FFmpeg description}".

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

namespace tovexa::audio {

// Whole or not at all: written to a temporary file in the same folder, then
// renamed over `path`; on any failure the temporary file is removed and
// whatever was at `path` stays. A path naming a device or a named pipe is
// written to directly, as write_wav_stream does.
Status write_wav_file(std::span<const std::int16_t> samples, const std::string& path);

// To a descriptor that need not seek (standard output, a pipe). The header
// states the true length all the same: the muxer, which fills it in at the
// end by seeking back, first runs once into a sink that keeps only the
// header, then again with that header in place.
Status write_wav_stream(std::span<const std::int16_t> samples, int fd);

}  // namespace tovexa::audio
