#include <unistd.h>

#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/sound_part.h"
#include "app/cli/verb_runs.h"
#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "audio/wav_output.h"

namespace tovexa::app {

// What the board would play, as a WAV file; no port is involved.
int run_convert(const HeadlessOptions& options, const serial::Connector&) {
    // Before decoding: replacing the input would lose it before it is read.
    if (auto apart = audio::refuse_output_over_input(*options.file, *options.output, STDOUT_FILENO);
        !apart)
        return failed(apart.error());
    auto part = decode_part(Verb::Convert, options);
    if (!part.samples)
        return part_failed(part);
    auto samples = *part.samples
                       ? Result<Samples>(std::move(**part.samples))
                       : audio::decode_audio_file(*options.file, conversion_options(options));
    if (!samples)
        return failed(samples.error());
    if (auto refused = audio::refuse_empty_sound(*samples); !refused)
        return failed(refused.error());
    const std::vector<std::int16_t> played = audio::board_playback(std::move(*samples));
    // `-o /dev/stdout >> journal.txt` appends to the journal, as `-o -` does;
    // so does `-o /dev/stderr 2>> journal.txt`.
    int stream = *options.output == "-" ? STDOUT_FILENO : -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (stream < 0 && audio::names_open_file(*options.output, fd))
            stream = fd;
    }
    const Status written = stream >= 0 ? audio::write_wav_stream(played, stream)
                                       : audio::write_wav_file(played, *options.output);
    if (!written)
        return failed(written.error());
    return EXIT_OK;
}

}  // namespace tovexa::app
