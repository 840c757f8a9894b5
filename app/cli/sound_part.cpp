/*
 * Cuts the part of a sound file that `write` and `convert` need. It turns the options into a
 * conversion, then decodes only when a range or a fade is asked for. The decoded part is checked
 * against the sound's length, and a bad part is marked as the user's mistake so that `part_failed`
 * can pick the exit status.
 */
#include "app/cli/sound_part.h"

#include <cstdio>

#include "app/cli/cli_output.h"
#include "app/cli/headless.h"

#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "audio/sound_selection.h"

namespace tovexa::app {

audio::ConversionOptions conversion_options(const HeadlessOptions& options) {
    audio::ConversionOptions conversion;
    conversion.normalize = options.normalize;
    conversion.trim_silence = options.trim_silence;
    // A range is set only when --start or --end is given. A missing start counts from 0, and a
    // missing end leaves the range open.
    if (options.start || options.end) {
        conversion.range = audio::SampleRange{
            audio::samples_at(options.start.value_or(0.0)),
            options.end ? std::optional(audio::samples_at(*options.end)) : std::nullopt};
    }
    // Only the fades asked for: the command line's cuts are exact.
    conversion.fades = {audio::samples_at(options.fade_in), audio::samples_at(options.fade_out)};
    return conversion;
}

DecodedPart decode_part(Verb verb, const HeadlessOptions& options) {
    const audio::ConversionOptions conversion = conversion_options(options);
    if (!conversion.range && conversion.fades == audio::Fades{})
        return {std::optional<Samples>()};
    auto decoded = audio::decode_audio_part(*options.file, conversion);
    if (!decoded)
        return {std::move(decoded).take_error()};
    Samples& part = decoded->samples;
    if (conversion.range) {
        // A part past the end of the sound is marked as a usage error, not a file error.
        if (auto problem = audio::range_problem(*conversion.range, decoded->sound_length))
            return {usage_error(verb, *problem), true};
    }
    // The fades apply to what is left once the silence is cut.
    const std::size_t faded =
        conversion.trim_silence ? audio::without_silence(part).size() : part.size();
    if (auto problem = audio::fades_problem(conversion.fades, faded))
        return {usage_error(verb, *problem), true};
    audio::apply_options(part, conversion);
    // Checked after the options, since cutting and trimming can leave nothing.
    if (auto refused = audio::refuse_empty_sound(part); !refused)
        return {std::move(refused).take_error()};
    return {std::optional<Samples>(std::move(part))};
}

int part_failed(const DecodedPart& part) {
    // Decoding failures go through `failed`; only a part the sound cannot give exits with
    // `EXIT_USAGE`.
    if (!part.usage_error)
        return failed(part.samples.error());
    print(stderr, part.samples.error());
    return EXIT_USAGE;
}

}  // namespace tovexa::app
