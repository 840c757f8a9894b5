#include "board/upload_sound.h"

#include <algorithm>
#include <vector>

#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "board/frame.h"
#include "common/path_component.h"
#include "common/utf8.h"

namespace tovexa::board {

std::string sound_name_for(std::string_view path) {
    const std::string_view last = last_path_component(path);
    if (last.empty() || last == ".." || !is_valid_utf8(last))
        return DEFAULT_SOUND_NAME;
    return std::string(last);
}

Bytes sound_header(const DateStamp& stamp, std::string_view name) {
    // Kind, 0x00, the date stamp, the name, then its terminating 0x00.
    Bytes header(2 + stamp.size() + name.size() + 1, 0x00);
    header[0] = SOUND_KIND;
    std::copy(stamp.begin(), stamp.end(), header.begin() + 2);
    std::copy(name.begin(), name.end(), header.begin() + 2 + stamp.size());
    return header;
}

Status upload_sound(const serial::Connector& connector, const std::string& port,
                    const std::string& audio_path, const PercentSink& progress,
                    const BoardEnvironment& environment) {
    auto samples = audio::decode_audio_file(audio_path);
    if (!samples)
        return std::move(samples).take_error();
    const std::vector<audio::SoundPage> pages = audio::pack_sound_pages(*samples);
    const std::string name = sound_name_for(audio_path);

    auto link = open_board_link(connector, port, /*long_timeout=*/true);
    if (!link)
        return std::move(link).take_error();

    if (auto s = send_request(*link, CMD_SOUND_BEGIN, sound_header(environment.now_stamp(), name));
        !s) {
        return s;
    }
    if (auto reply = read_reply(*link); !reply)
        return std::move(reply).take_error();

    const Bytes blank_page(BLANK_PAGE_BYTES, BLANK_PAGE_BYTE);
    if (auto s = send_request(*link, CMD_SOUND_DATA, blank_page); !s)
        return s;

    ProgressCell cell;
    const std::size_t total = pages.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (auto s = send_request(*link, CMD_SOUND_DATA, pages[i]); !s)
            return s;
        const auto percent = static_cast<std::uint8_t>(100 * (i + 1) / total);
        if (cell.changes_to(percent) && progress)
            progress(percent);
    }

    const std::uint8_t end_payload[] = {0x00};
    if (auto s = send_request(*link, CMD_SOUND_END, end_payload); !s)
        return s;
    if (auto reply = read_reply(*link); !reply)
        return std::move(reply).take_error();
    return {};
}

}  // namespace tovexa::board
