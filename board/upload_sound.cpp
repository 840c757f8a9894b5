#include "board/upload_sound.h"

#include <vector>

#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "common/path_component.h"
#include "common/utf8.h"

namespace tovexa::board {

std::string sound_name_for(std::string_view path) {
    const std::string_view last = last_path_component(path);
    if (last.empty() || last == ".." || !is_valid_utf8(last))
        return DEFAULT_SOUND_NAME;
    return std::string(last);
}

Result<BoardInfo> upload_sound(const serial::Connector& connector, const std::string& port,
                               const std::string& audio_path, const PercentSink& progress,
                               const BoardEnvironment& environment) {
    auto samples = audio::decode_audio_file(audio_path);
    if (!samples)
        return std::move(samples).take_error();
    const std::vector<audio::SoundPage> pages = audio::pack_sound_pages(*samples);
    return upload_pages(connector, port, sound_name_for(audio_path), pages, progress, environment);
}

}  // namespace tovexa::board
