#pragma once
// Storing a new sound taken from an audio file: decoded and packed, then
// written and confirmed as upload_pages writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/conversion_options.h"
#include "board/sound_fit.h"
#include "board/upload_pages.h"

namespace tovexa::board {

inline constexpr const char* DEFAULT_SOUND_NAME = "SON";

// The last component of the path, extension included, or "SON" when there is
// none or it is not UTF-8.
std::string sound_name_for(std::string_view path);

// Decodes the file with the options, as a write sends it; a sound of less
// than one page is refused with audio::EMPTY_SOUND_TEXT. With the board's
// record, decoding stops as soon as the sound cannot fit in its free memory
// ("son trop long : dépasse les {free} s libres"); cutting silence
// may still shorten a longer sound, and a range may lie anywhere in the
// file, so with either the options' own limit holds.
Result<std::vector<std::int16_t>> decode_for_board(const std::string& audio_path,
                                                   audio::ConversionOptions options,
                                                   const BoardInfo* record);

// Decodes the file as decode_for_board does (with the record the caller last
// saw, when it has one) before the port is touched, so a bad file never
// restarts the board; then writes and confirms it as upload_pages does.
Result<BoardInfo> upload_sound(const serial::Connector& connector, const std::string& port,
                               const std::string& audio_path, const PercentSink& progress,
                               const BoardEnvironment& environment = {},
                               const audio::ConversionOptions& options = {},
                               const BoardInfo* record = nullptr,
                               const WriteObserver& observer = {});

// What read_and_upload_sound tells as it goes; any may be left empty.
struct WriteSteps {
    std::function<void(const BoardInfo& record)> board_read;  // the record the write is decided on
    std::function<void(const SoundFit& fit)> sound_measured;  // the sound decoded, against it
    std::function<void()> writing;                            // the sound fits: the header goes
    PercentSink percent;
    SilenceCheck silent_board;  // asked as read_board_info asks it
    WriteObserver observer;     // the sound before its first byte, and once confirmed
};

// For a caller that has not read the board yet: reads it (retried as
// read_board_info) and keeps that link, so the board restarts twice in all,
// for this reading and for the confirming one. The record decides before any
// byte of sound, as upload_sound's does: no room at all refuses before
// decoding, decoding stops once the sound passes the free memory, and the
// fit rule and the three-sound limit hold against it. A sound already decoded
// (`decoded`: a part the caller cut beforehand) is written instead of the file.
Result<BoardInfo> read_and_upload_sound(const serial::Connector& connector,
                                        const std::string& port, const std::string& audio_path,
                                        const audio::ConversionOptions& options,
                                        const WriteSteps& steps,
                                        const BoardEnvironment& environment = {},
                                        const std::vector<std::int16_t>* decoded = nullptr);

}  // namespace tovexa::board
