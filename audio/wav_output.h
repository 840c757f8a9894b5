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

inline constexpr const char* TEXT_OUTPUT_IS_INPUT =
    "la sortie est le fichier à convertir lui-même : il serait écrasé avant d'être lu ; "
    "choisissez un autre nom de sortie";

// TEXT_OUTPUT_IS_INPUT when `output` is the very file `input` names (same
// device and inode: through a hard or symbolic link too); "-" stands for
// `stream_fd`. Nothing when either cannot be looked at: writing and reading
// say why in their turn.
Status refuse_output_over_input(const std::string& input, const std::string& output, int stream_fd);

// Whether `output` names the very file that `fd` has open (same device and
// inode): "/dev/stdout", "/proc/self/fd/1", a link or another name of the
// file standard output was sent to (`>> journal.txt`). Such an output is to
// be written through the descriptor, after what it already holds, never
// replaced by a new file.
bool names_open_file(const std::string& output, int fd);

// Whole or not at all: written to a temporary file in the same folder, then
// renamed over `path`; on any failure the temporary file is removed and
// whatever was at `path` stays. A symbolic link is written through: the file
// it leads to is replaced, the link stays. A link that another user than the folder's
// owner left in a folder everyone may write to (/tmp) is refused, as the
// system refuses to write through it. A file replaced keeps its
// permissions (and its owner and group where the system allows). A path
// naming a device or a named pipe is written to directly, as
// write_wav_stream does.
Status write_wav_file(std::span<const std::int16_t> samples, const std::string& path);

// To a descriptor that need not seek (standard output, a pipe). The header
// states the true length all the same: the muxer, which fills it in at the
// end by seeking back, first runs once into a sink that keeps only the
// header, then again with that header in place.
Status write_wav_stream(std::span<const std::int16_t> samples, int fd);

}  // namespace tovexa::audio
