// The WAV reader over arbitrary bytes: it must never read past them, and
// what it accepts must be consistent with the bytes it was given.
#include <cstddef>
#include <cstdint>

#include "audio/mono_mix.h"
#include "audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = tovexa::audio::read_wav({data, size});
    if (!decoded) {
        return 0;
    }
    // Every sample takes at least one byte of the file.
    if (decoded->samples.size() > size || decoded->channels == 0) {
        __builtin_trap();
    }
    tovexa::audio::mix_to_mono(std::move(decoded->samples), decoded->channels);
    return 0;
}
