#pragma once
// The part of a sound the owner keeps, and its fades: arithmetic on the mono
// samples at the board's rate, done after decoding and before the silence
// is cut, the rest normalised and the fades applied.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/board_format.h"

namespace tovexa::audio {

// Samples from `start` up to, not including, `end`; no end keeps the rest.
struct SampleRange {
    std::size_t start = 0;
    std::optional<std::size_t> end;

    bool operator==(const SampleRange&) const = default;
};

// Linear fades, in samples: the gain rises from 0 over the first `in`
// samples and falls to 0 over the last `out`.
struct Fades {
    std::size_t in = 0;
    std::size_t out = 0;

    bool operator==(const Fades&) const = default;
};

// Past this a time is no sound's: it keeps samples_at far from overflowing,
// while any time a user types, however wrong, keeps its value (about 31
// years), so that the reason given for its refusal names it as typed.
inline constexpr double MOST_SECONDS = 1e9;

// round(seconds × 44 100), halves away from zero; negative times count as 0
// and times past MOST_SECONDS as MOST_SECONDS.
std::size_t samples_at(double seconds);
double seconds_of(std::size_t samples);
// "12.3": the samples' length in seconds, with one decimal.
std::string samples_seconds_text(std::size_t samples);

// A cut not on silence gets at least this fade in the window, so that no
// click is heard where the sound was cut: 5 ms.
inline constexpr std::size_t CUT_FADE_SAMPLES = 221;

// Why `range` cannot be taken from a sound of `length` samples, nothing
// when it can. An end past the sound keeps it to its end.
std::optional<std::string> range_problem(const SampleRange& range, std::size_t length);

// Why `fades` cannot be applied to a sound of `length` samples, nothing
// when they can: a fade longer than the sound ("le fondu d'entrée (90000.0 s)
// est plus long que le son (12.3 s)"). The command line's rule, on the part
// it kept; the window's fields take each fade through fade_problem.
std::optional<std::string> fades_problem(const Fades& fades, std::size_t length);

// Keeps the samples of `range` (checked by range_problem beforehand).
void keep_range(std::vector<std::int16_t>& mono, const SampleRange& range);
// The same part, without a copy.
std::span<const std::int16_t> range_of(std::span<const std::int16_t> mono,
                                       const SampleRange& range);

// Sample i of the fade-in (0 ≤ i < in) is multiplied by i ÷ in, sample k of
// the fade-out (counted from the end, the last being 0) by k ÷ out; where
// both apply their gains multiply. Rounding takes halves away from zero, in
// integers, so that the result is the same on every platform.
void apply_fades(std::span<std::int16_t> mono, const Fades& fades);

// Why `seconds` cannot be a fade of a part `part_seconds` long, nothing
// when it can: a fade is a duration, not negative, and no longer than the
// part it shapes, as fades_problem holds it for samples. `part` names the
// part in the text ("la sélection"); the window gives the part's length as
// its fields show it.
std::optional<std::string> fade_problem(double seconds, double part_seconds,
                                        std::string_view part);

// `fades`, with at least CUT_FADE_SAMPLES on each side where `range` cuts
// the sound (it does not start at its first sample, or end before its last)
// on a sample that is not silence.
Fades with_cut_fades(std::span<const std::int16_t> mono, const SampleRange& range, Fades fades);

}  // namespace tovexa::audio
