#include "board/upload_pages.h"

#include <algorithm>

#include "board/confirm_change.h"
#include "board/sound_fit.h"

namespace tovexa::board {
namespace {

// Header, blank page, pages and end request on one link; the record read on
// that link before the header.
Result<BoardInfo> send_sound(const serial::Connector& connector, const std::string& port,
                             const std::string& name, std::span<const audio::SoundPage> pages,
                             const PercentSink& progress, const BoardEnvironment& environment) {
    auto link = open_board_link(connector, port, /*long_timeout=*/false);
    if (!link)
        return std::move(link).take_error();
    auto before = read_record(*link, Listing::Required);
    if (!before)
        return before;
    if (auto fits = fit_status(sound_fit(*before, pages.size())); !fits)
        return std::move(fits).take_error();
    link->set_timeout(serial::LONG_TIMEOUT);

    if (auto s = send_request(*link, CMD_SOUND_BEGIN, sound_header(environment.now_stamp(), name));
        !s) {
        return std::move(s).take_error();
    }
    if (auto reply = read_reply(*link); !reply)
        return std::move(reply).take_error();

    const Bytes blank_page(BLANK_PAGE_BYTES, BLANK_PAGE_BYTE);
    if (auto s = send_request(*link, CMD_SOUND_DATA, blank_page); !s)
        return std::move(s).take_error();

    ProgressCell cell;
    const std::size_t total = pages.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (auto s = send_request(*link, CMD_SOUND_DATA, pages[i]); !s)
            return std::move(s).take_error();
        const auto percent = static_cast<std::uint8_t>(100 * (i + 1) / total);
        if (cell.changes_to(percent) && progress)
            progress(percent);
    }

    const std::uint8_t end_payload[] = {0x00};
    if (auto s = send_request(*link, CMD_SOUND_END, end_payload); !s)
        return std::move(s).take_error();
    if (auto reply = read_reply(*link); !reply)
        return std::move(reply).take_error();
    return before;
}

}  // namespace

Bytes sound_header(const DateStamp& stamp, std::string_view name) {
    // Kind, 0x00, the date stamp, the name, then its terminating 0x00.
    Bytes header(2 + stamp.size() + name.size() + 1, 0x00);
    header[0] = SOUND_KIND;
    std::copy(stamp.begin(), stamp.end(), header.begin() + 2);
    std::copy(name.begin(), name.end(), header.begin() + 2 + stamp.size());
    return header;
}

Result<BoardInfo> upload_pages(const serial::Connector& connector, const std::string& port,
                               const std::string& name, std::span<const audio::SoundPage> pages,
                               const PercentSink& progress, const BoardEnvironment& environment) {
    // Refused before the port is opened, whoever packed the pages.
    if (pages.empty())
        return fail(audio::EMPTY_SOUND_TEXT);
    auto before = send_sound(connector, port, name, pages, progress, environment);
    if (!before)
        return before;
    // The write's link is closed: the board is read as the window reads it.
    auto after = read_board_info(connector, port, Listing::Required);
    if (!after)
        return fail(SOUND_UNCONFIRMED_TEXT + after.error());
    if (auto confirmed = confirm_sound(*before, *after, name, sound_bytes(pages.size()));
        !confirmed) {
        return std::move(confirmed).take_error();
    }
    return after;
}

}  // namespace tovexa::board
