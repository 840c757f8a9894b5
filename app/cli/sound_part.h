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

// With --start, --end or a fade, the sound is decoded once, up to the end of
// the part and to the ten-minute limit whatever a board's free memory, and
// the part and the fades are checked against it before any board is
// touched: a part past the sound or a fade longer than the sound kept is a
// usage error. Nothing when none of them was asked for.
DecodedPart decode_part(Verb verb, const HeadlessOptions& options);

// Prints why the part could not be had; gives the exit status that says whose
// mistake it was.
int part_failed(const DecodedPart& part);

}  // namespace tovexa::app
