#pragma once
// Storing a new sound taken from an audio file: decoded and packed, then
// written and confirmed as upload_pages writes.

#include <string>
#include <string_view>

#include "board/upload_pages.h"

namespace tovexa::board {

inline constexpr const char* DEFAULT_SOUND_NAME = "SON";

// The last component of the path, extension included, or "SON" when there is
// none or it is not UTF-8.
std::string sound_name_for(std::string_view path);

// Decodes the file before the port is touched, so a bad file never restarts
// the board.
Result<BoardInfo> upload_sound(const serial::Connector& connector, const std::string& port,
                               const std::string& audio_path, const PercentSink& progress,
                               const BoardEnvironment& environment = {});

}  // namespace tovexa::board
