#pragma once
// The sound that `write` and `convert` take from their file: the options
// as the conversion reads them, and the part cut beforehand when one is asked.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/cli/headless_options.h"
#include "audio/conversion_options.h"
#include "common/result.h"

namespace tovexa::app {

using Samples = std::vector<std::int16_t>;

audio::ConversionOptions conversion_options(const HeadlessOptions& options);

// A part the sound cannot give is the user's mistake, not the file's.
struct DecodedPart {
    Result<std::optional<Samples>> samples;
    bool usage_error = false;
};

// With --start or --end the sound is decoded whole once, up to the
// ten-minute limit whatever a board's free memory, and the part is checked
// against it before any board is touched. Nothing when no part was asked for.
DecodedPart decode_part(Verb verb, const HeadlessOptions& options);

// Prints why the part could not be had; gives the exit status that says whose
// mistake it was.
int part_failed(const DecodedPart& part);

}  // namespace tovexa::app
