#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovexa::audio {

// What follows the last dot of the path's last component, unless that dot
// opens the component (".wav" has none). No component, "..", or an
// extension that is not valid UTF-8 give none.
std::optional<std::string> audio_file_extension(std::string_view path);

// The WAV reader's road: exactly "wav" in any ASCII case.
bool takes_wav_reader(std::optional<std::string_view> extension);

}  // namespace tovexa::audio
