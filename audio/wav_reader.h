#pragma once
// Our RIFF/WAVE reader. It reads 8-bit and 16-bit integer PCM (plain or in
// the extensible form) and never past the end of its source, in reads of at
// most a few tens of kilobytes; every other layout fails with one of the
// texts below, shown to the user as it is.
//
// Failures: "Failed to read enough bytes." (the bytes end before a header, a
// chunk or a sample is complete, a data chunk claims more bytes than there
// are, or there is no data chunk), "Ill-formed WAVE file: {reason}", "The
// sample has more bits than the destination type." (24 and 32-bit integers),
// "The wave format of the file is not supported." (other format tags and
// sub-formats), "The sample format differs from the destination format."
// (32-bit float). A data chunk longer than the bytes left counts as the
// file ending early, so the reason "invalid data chunk length" never arises.

#include <cstdint>
#include <span>

#include "audio/byte_source.h"
#include "audio/decoded_audio.h"
#include "common/result.h"

namespace tovexa::audio {

// 8-bit samples become (byte - 128) x 256, as the general decoder makes
// them; 16-bit samples are taken as they are. A sample rate of 0 is
// ill-formed. A data size of 0 or 0xFFFFFFFF (left by a writer that could
// not seek back, writing to a pipe), or one past the end under a RIFF size
// of 0 or 0xFFFFFFFF, means the sound runs to the end of the source, whole
// frames only. The samples go to `sink` in blocks as they are read; the
// whole data chunk is known to be there before the first one. An empty data
// chunk gives no block and no error. A source that fails to read gives
// "lecture audio : {system description}".
Status read_wav(ByteSource& source, DecodedSink& sink);

// The whole sound of bytes in memory.
Result<DecodedAudio> read_wav(std::span<const std::uint8_t> bytes);

}  // namespace tovexa::audio
