#pragma once
// What the user may ask of the conversion. Both options are off unless
// asked for, so that by default the sound is the file's own, only mixed,
// resampled and reduced to 12 bits.
//
// They work on the mono samples at the board's rate, before the reduction
// to 12 bits: first the part asked for is kept, then the silence is cut,
// the rest normalised, so that the peak is that of the sound kept, and
// last the fades are applied.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "audio/board_format.h"
#include "audio/sound_selection.h"
#include "common/result.h"

namespace tovexa::audio {

// Ten minutes: far beyond any board, yet it stops a film chosen by mistake
// within a second of decoding.
inline constexpr std::size_t DEFAULT_MAX_SAMPLES = 10 * 60 * BOARD_SAMPLE_RATE;

// −48 dBFS is 32 768 × 10^(−48/20) = 130.45: samples of magnitude 130 or
// less are quieter, and 131 is the first level that counts as sound.
inline constexpr int SILENCE_BELOW = 131;
inline constexpr int FULL_SCALE = 32767;

struct ConversionOptions {
    // "Normaliser": the loudest sample brought to ±32 767.
    bool normalize = false;
    // "Couper les silences": leading and trailing samples quieter than
    // −48 dBFS dropped.
    bool trim_silence = false;
    // --start/--end, or the window's selection: the part kept, before
    // anything else is done to the sound.
    std::optional<SampleRange> range;
    // --fade-in/--fade-out, or the window's fades: applied last.
    Fades fades;
    // Decoding stops with "son trop long : plus de {} s" once the decoded
    // sound passes this many samples at the board's rate (before the
    // options, which cannot know what is still to come): the board's free
    // space when it is known, else DEFAULT_MAX_SAMPLES.
    std::size_t max_samples = DEFAULT_MAX_SAMPLES;
    // Asked between decoded blocks: once it says true, decoding stops with
    // ABANDONED_TEXT. A caller whose result went stale stops paying for it.
    std::function<bool()> abandoned;
};

inline constexpr const char* ABANDONED_TEXT = "décodage abandonné";

// Drops the samples before the first and after the last whose magnitude
// reaches SILENCE_BELOW; a sound that is silent throughout becomes empty.
void trim_silence(std::vector<std::int16_t>& mono);

// Multiplies every sample by 32 767 ÷ peak, the peak being the largest
// magnitude, rounding halves away from zero; the loudest sample becomes
// ±32 767 and no sample leaves the 16-bit range. A sound already at full
// scale (a peak of 32 767 or 32 768) and silence are left as they are.
void normalize(std::vector<std::int16_t>& mono);

// The samples left once the leading and trailing silence is dropped.
std::span<const std::int16_t> without_silence(std::span<const std::int16_t> mono);

// Trimming first, then normalising, each when asked, then the fades. The
// range is not applied here: decoding keeps only the part
// (decode_audio_part).
void apply_options(std::vector<std::int16_t>& mono, const ConversionOptions& options);

}  // namespace tovexa::audio
