#pragma once
// Our RIFF/WAVE reader. It reads 8-bit and 16-bit integer PCM (plain or in
// the extensible form) from bytes in memory and never past them; every other
// layout fails with one of the texts below, shown to the user as it is.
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

#include "audio/decoded_audio.h"
#include "common/result.h"

namespace tovexa::audio {

// 8-bit samples become byte - 128 (-128..127, not scaled up); 16-bit samples
// are taken as they are. An empty data chunk gives no samples and no error.
Result<DecodedAudio> read_wav(std::span<const std::uint8_t> bytes);

}  // namespace tovexa::audio
