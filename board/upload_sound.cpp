/*
 * Turns an audio file into a board write. sound_name_for names the sound after its path, and
 * decode_for_board decodes the file with a sample ceiling taken from the record's free memory when
 * it can. Both entry points then pack the samples into pages and hand them to the upload_pages
 * functions. upload_sound checks against a record the caller already holds and lets upload_pages
 * read its own. read_and_upload_sound reads the board first, keeps that link, and reports each
 * stage through WriteSteps before writing on it.
 */
#include "board/upload_sound.h"

#include <optional>
#include <vector>

#include <algorithm>

#include "audio/board_rate_converter.h"
#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "board/board_display.h"
#include "board/sound_fit.h"
#include "common/path_component.h"
#include "common/utf8.h"

namespace tovexa::board {

std::string sound_name_for(std::string_view path) {
    const std::string_view last = last_path_component(path);
    // A name that cannot be used falls back to DEFAULT_SOUND_NAME rather than failing.
    if (last.empty() || last == ".." || !is_valid_utf8(last))
        return DEFAULT_SOUND_NAME;
    return std::string(last);
}

Result<std::vector<std::int16_t>> decode_for_board(const std::string& audio_path,
                                                   audio::ConversionOptions options,
                                                   const BoardInfo* record) {
    // A part of the sound may be taken from anywhere in the file, and cutting
    // silence may shorten it: only the options' own limit holds then.
    const std::optional<std::uint32_t> free =
        record && !options.trim_silence && !options.range ? std::optional(free_blocks(*record))
                                                          : std::nullopt;
    // The tighter of the two limits wins, so a board with little room stops the decoder early.
    if (free)
        options.max_samples = std::min(options.max_samples, samples_fitting(*free));
    auto samples = audio::decode_audio_file(audio_path, options);
    // The decoder's too-long failure is recognised by its text for the limit in force, and
    // replaced with the free-memory refusal.
    if (!samples && free && samples.error() == audio::too_long_text(options.max_samples))
        return fail(beyond_free_text(*free));
    if (samples) {
        // Only a successful decoding is checked for emptiness; a failure passes through unchanged.
        if (auto refused = audio::refuse_empty_sound(*samples); !refused)
            return std::move(refused).take_error();
    }
    return samples;
}

Result<BoardInfo> upload_sound(const serial::Connector& connector, const std::string& port,
                               const std::string& audio_path, const PercentSink& progress,
                               const BoardEnvironment& environment,
                               const audio::ConversionOptions& options, const BoardInfo* record,
                               const WriteObserver& observer) {
    // With the record the caller saw, a sound that cannot go on the board is
    // refused before the port is touched; the write checks again against the
    // record it reads itself.
    if (record) {
        // With zero pages the measure is the blank page alone, so this refuses a full sound list,
        // or a board without room even for that page, before anything is decoded.
        if (auto room = fit_status(sound_fit(*record, 0)); !room)
            return std::move(room).take_error();
    }
    auto samples = decode_for_board(audio_path, options, record);
    if (!samples)
        return std::move(samples).take_error();
    const std::vector<audio::SoundPage> pages = audio::pack_sound_pages(*samples);
    if (record) {
        // The same rule again, now with the real page count.
        if (auto fits = fit_status(sound_fit(*record, pages.size())); !fits)
            return std::move(fits).take_error();
    }
    // upload_pages reads the board's record again on its own link, so a board changed since
    // `record` is still checked.
    return upload_pages(connector, port, sound_name_for(audio_path), pages, progress, environment,
                        observer);
}

Result<BoardInfo> read_and_upload_sound(const serial::Connector& connector,
                                        const std::string& port, const std::string& audio_path,
                                        const audio::ConversionOptions& options,
                                        const WriteSteps& steps,
                                        const BoardEnvironment& environment,
                                        const std::vector<std::int16_t>* decoded) {
    // The link is kept so the write goes out on it without a further restart.
    auto reading = read_board_keeping_link(connector, port, Listing::Required, steps.silent_board);
    if (!reading)
        return std::move(reading).take_error();
    // A reference into `reading`: it must not be used after `reading` is moved in the last call.
    const BoardInfo& record = reading->record;
    if (steps.board_read)
        steps.board_read(record);
    // No room at all is refused before the file is decoded.
    if (auto room = fit_status(sound_fit(record, 0)); !room)
        return std::move(room).take_error();
    // Samples handed in skip decode_for_board and its empty check; an empty page list is still
    // refused by upload_pages_keeping_link.
    auto samples = decoded ? Result<std::vector<std::int16_t>>(*decoded)
                           : decode_for_board(audio_path, options, &record);
    if (!samples)
        return std::move(samples).take_error();
    const std::vector<audio::SoundPage> pages = audio::pack_sound_pages(*samples);
    // Measured once, so sound_measured is shown the same figures the refusal below uses.
    const SoundFit fit = sound_fit(record, pages.size());
    if (steps.sound_measured)
        steps.sound_measured(fit);
    if (auto fits = fit_status(fit); !fits)
        return std::move(fits).take_error();
    if (steps.writing)
        steps.writing();
    // send_sound checks the fit once more against this same record before the header goes.
    return upload_pages_on(std::move(*reading), connector, port, sound_name_for(audio_path), pages,
                           steps.percent, environment, steps.observer);
}

}  // namespace tovexa::board
