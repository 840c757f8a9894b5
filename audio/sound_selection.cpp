/*
 * Converts seconds to samples and back, checks a kept range and its fades against a sound, and
 * cuts and fades the mono samples. range_problem and fades_problem check what keep_range, range_of
 * and apply_fades then take without checks; with_cut_fades adds fades where the range cuts through
 * sound.
 */
#include "audio/sound_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/conversion_options.h"

namespace tovexa::audio {
namespace {

// sample × numerator ÷ denominator, halves away from zero.
std::int16_t scaled(std::int16_t sample, std::size_t numerator, std::size_t denominator) {
    // Widened to 64 bits so the products cannot overflow. Example: -3 × 1 ÷ 2 gives (6 + 2) ÷ 4 =
    // 2, so -2.
    const std::int64_t magnitude = std::abs(static_cast<int>(sample));
    const auto n = static_cast<std::int64_t>(numerator);
    const auto d = static_cast<std::int64_t>(denominator);
    const std::int64_t result = (2 * magnitude * n + d) / (2 * d);
    return static_cast<std::int16_t>(sample < 0 ? -result : result);
}

bool is_silence(std::int16_t sample) {
    return std::abs(static_cast<int>(sample)) < SILENCE_BELOW;
}

}  // namespace

std::size_t samples_at(double seconds) {
    // The negated test sends NaN, zero and negative times to 0. Example: 2.25 s gives 99 225
    // samples.
    if (!(seconds > 0.0))
        return 0;
    return static_cast<std::size_t>(
        std::llround(std::min(seconds, MOST_SECONDS) * BOARD_SAMPLE_RATE));
}

double seconds_of(std::size_t samples) {
    return static_cast<double>(samples) / BOARD_SAMPLE_RATE;
}

std::string samples_seconds_text(std::size_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds_of(samples));
    return text;
}

std::optional<std::string> range_problem(const SampleRange& range, std::size_t length) {
    // An end not after the start is reported first. An end past the sound is no problem, as
    // range_of and keep_range clamp it.
    if (range.end && range.start >= *range.end)
        return "le début (" + samples_seconds_text(range.start) + " s) n'est pas avant la fin (" +
               samples_seconds_text(*range.end) + " s)";
    if (range.start >= length)
        return "le début (" + samples_seconds_text(range.start) + " s) dépasse la fin du son (" +
               samples_seconds_text(length) + " s)";
    return std::nullopt;
}

std::optional<std::string> fades_problem(const Fades& fades, std::size_t length) {
    const auto longer = [length](std::size_t fade,
                                 const char* which) -> std::optional<std::string> {
        if (fade <= length)
            return std::nullopt;
        return std::string("le fondu ") + which + " (" + samples_seconds_text(fade) +
               " s) est plus long que le son (" + samples_seconds_text(length) + " s)";
    };
    if (auto in = longer(fades.in, "d'entrée"))
        return in;
    return longer(fades.out, "de sortie");
}

std::span<const std::int16_t> range_of(std::span<const std::int16_t> mono,
                                       const SampleRange& range) {
    // Both bounds are clamped into the sound, and the end to no less than the start, so any range
    // gives a valid, possibly empty, span.
    const std::size_t start = std::min(range.start, mono.size());
    const std::size_t end = std::clamp(range.end.value_or(mono.size()), start, mono.size());
    return mono.subspan(start, end - start);
}

void keep_range(std::vector<std::int16_t>& mono, const SampleRange& range) {
    const std::size_t start = std::min(range.start, mono.size());
    const std::size_t end = std::clamp(range.end.value_or(mono.size()), start, mono.size());
    // The tail goes first so that `end`, an index into the vector as it was, still marks the right
    // place.
    mono.erase(mono.begin() + static_cast<std::ptrdiff_t>(end), mono.end());
    mono.erase(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(start));
}

void apply_fades(std::span<std::int16_t> mono, const Fades& fades) {
    const std::size_t length = mono.size();
    // The first sample gets gain 0. A fade longer than the span stops at the span's end, before
    // its gain reaches 1.
    for (std::size_t i = 0; i < std::min(fades.in, length); ++i)
        mono[i] = scaled(mono[i], i, fades.in);
    for (std::size_t k = 0; k < std::min(fades.out, length); ++k) {
        // The last sample gets gain 0. Where the fades overlap, this scales samples that the
        // fade-in has already scaled.
        std::int16_t& sample = mono[length - 1 - k];
        sample = scaled(sample, k, fades.out);
    }
}

std::optional<std::string> fade_problem(double seconds, double part_seconds,
                                        std::string_view part) {
    if (!std::isfinite(seconds))
        return "ce n'est pas une durée";
    if (seconds < 0.0)
        return "un fondu ne peut pas être négatif";
    if (seconds <= part_seconds)
        return std::nullopt;
    // The value as given, up to the thousandth it may be typed to.
    char given[64];
    std::snprintf(given, sizeof given, "%.3f", seconds);
    std::string text = given;
    // Trailing zeros, then a bare point, are trimmed: 2.500 becomes 2.5 and 3.000 becomes 3.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    char length[64];
    std::snprintf(length, sizeof length, "%.1f", part_seconds);
    return text + " s est plus long que " + std::string(part) + " (" + length + " s)";
}

Fades with_cut_fades(std::span<const std::int16_t> mono, const SampleRange& range, Fades fades) {
    const std::span<const std::int16_t> part = range_of(mono, range);
    if (part.empty())
        return fades;
    const bool cut_at_start = range.start > 0;
    // Measured on the clamped part, so an end past the sound does not count as a cut.
    const bool cut_at_end = range.start + part.size() < mono.size();
    // The max keeps any longer fade already asked for; an edge sample that is silence needs no
    // fade.
    if (cut_at_start && !is_silence(part.front()))
        fades.in = std::max(fades.in, CUT_FADE_SAMPLES);
    if (cut_at_end && !is_silence(part.back()))
        fades.out = std::max(fades.out, CUT_FADE_SAMPLES);
    return fades;
}

}  // namespace tovexa::audio
