#pragma once
// Our RIFF/WAVE reader. It reads 8-bit and 16-bit integer PCM (plain or in
// the extensible form) and never past the end of its source, in reads of at
// most a few tens of kilobytes. Every other file it refuses, before handing
// anything on, so that the general decoder may try the same bytes.
//
// Refusals: "WAV illisible : le fichier s'arrête avant la fin de son en-tête
// ou de ses données" (also a data chunk that claims more bytes than there
// are, or no data chunk), "WAV illisible : {reason}" for a malformed header,
// "WAV non pris en charge : {what}" for samples wider than 16 bits, floating
// point or another coding.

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
// "lecture audio : {system description}", which is no refusal.
struct WavReading {
    Status status;
    // The bytes are no file this reader takes: nothing reached the sink.
    bool refused = false;
};
WavReading read_wav(ByteSource& source, DecodedSink& sink);

// The whole sound of bytes in memory.
Result<DecodedAudio> read_wav(std::span<const std::uint8_t> bytes);

}  // namespace tovexa::audio
