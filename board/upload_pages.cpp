/*
 * Writes packed pages to a board and then confirms them. upload_pages opens its own link and reads
 * the record there, while upload_pages_on and upload_pages_keeping_link start from a reading
 * already made; all of them end up in send_sound. send_sound checks the fit against that record
 * and sends the header, blank page, pages and end request on the same link. That link is then
 * dropped, and a second reading on a new link must list the sound before the write counts. The
 * observer hears of the write just before its header and again after confirmation.
 */
#include "board/upload_pages.h"

#include <algorithm>

#include "board/confirm_change.h"
#include "board/records.h"
#include "board/sound_fit.h"

namespace tovexa::board {
namespace {

// Header, blank page, pages and end request on the link the record was just
// read on, once the record allows the sound.
Status send_sound(serial::SerialLink& link, const BoardInfo& before, const std::string& name,
                  std::span<const audio::SoundPage> pages, const PercentSink& progress,
                  const BoardEnvironment& environment, const WriteObserver& observer) {
    // Checked against the record read on this very link, which may be newer than any the caller
    // checked.
    if (auto fits = fit_status(sound_fit(before, pages.size())); !fits)
        return fits;
    // The record was read with the short timeout; the replies to the header and end requests get
    // the long one.
    link.set_timeout(serial::LONG_TIMEOUT);

    // The date is taken once: the header carries it and the listing will
    // show it, and whoever records the write needs the same one.
    const DateStamp stamp = environment.now_stamp();
    if (observer.before_first_byte) {
        // place counts from 1, so a board holding two sounds gets place 3; listed_size includes
        // the blank page.
        observer.before_first_byte(SoundWrite{before, name, stored_sound_name(name), stamp,
                                              before.sound_entries.size() + 1,
                                              listed_sound_size(pages.size()), pages});
    }
    if (auto s = send_request(link, CMD_SOUND_BEGIN, sound_header(stamp, name)); !s) {
        return s;
    }
    // The header's reply is awaited before any data goes; the data requests below read no reply of
    // their own.
    if (auto reply = read_reply(link); !reply)
        return std::move(reply).take_error();

    // Sent ahead of the data pages and counted by sound_bytes, so both the fit rule and
    // confirmation include it.
    const Bytes blank_page(BLANK_PAGE_BYTES, BLANK_PAGE_BYTE);
    if (auto s = send_request(link, CMD_SOUND_DATA, blank_page); !s)
        return s;

    ProgressCell cell;
    const std::size_t total = pages.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (auto s = send_request(link, CMD_SOUND_DATA, pages[i]); !s)
            return s;
        // total is never zero here, since both public entry points refuse empty pages. With 300
        // pages, the first two both give 0, and only the first is reported because the cell starts
        // at 255.
        const auto percent = static_cast<std::uint8_t>(100 * (i + 1) / total);
        if (cell.changes_to(percent) && progress)
            progress(percent);
    }

    const std::uint8_t end_payload[] = {0x00};
    // A failure here or in the loop returns with some pages already written, and nothing is
    // retried.
    if (auto s = send_request(link, CMD_SOUND_END, end_payload); !s)
        return s;
    if (auto reply = read_reply(link); !reply)
        return std::move(reply).take_error();
    return {};
}

}  // namespace

// Zero-filled, so header[1] and the last byte stay 0x00, and only the kind, date and name are
// copied in.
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
                               const PercentSink& progress, const BoardEnvironment& environment,
                               const WriteObserver& observer) {
    // Refused before the port is opened, whoever packed the pages.
    if (pages.empty())
        return fail(audio::EMPTY_SOUND_TEXT);
    // Opened with the short timeout for the reading; send_sound lengthens it before the header.
    auto link = open_board_link(connector, port, /*long_timeout=*/false);
    if (!link)
        return std::move(link).take_error();
    auto before = read_record(*link, Listing::Required);
    // A failed reading is already a Result<BoardInfo>, so it is returned as it is.
    if (!before)
        return before;
    return upload_pages_on({std::move(*link), std::move(*before)}, connector, port, name, pages,
                           progress, environment, observer);
}

Result<BoardInfo> upload_pages_on(BoardReading reading, const serial::Connector& connector,
                                  const std::string& port, const std::string& name,
                                  std::span<const audio::SoundPage> pages,
                                  const PercentSink& progress, const BoardEnvironment& environment,
                                  const WriteObserver& observer) {
    auto after = upload_pages_keeping_link(std::move(reading), connector, port, name, pages,
                                           progress, environment, observer);
    if (!after)
        return std::move(after).take_error();
    // Only the record goes back; the confirming reading's link closes with `after`.
    return std::move(after->record);
}

Result<BoardReading> upload_pages_keeping_link(
    BoardReading reading, const serial::Connector& connector, const std::string& port,
    const std::string& name, std::span<const audio::SoundPage> pages, const PercentSink& progress,
    const BoardEnvironment& environment, const WriteObserver& observer) {
    // Checked again for callers that come here directly with a reading.
    if (pages.empty())
        return fail(audio::EMPTY_SOUND_TEXT);
    // Copied because `reading` is moved into the send, and confirmation compares against it.
    const BoardInfo before = reading.record;
    // Taken by value: the write's link is closed when it returns, before the
    // confirming reading opens the port again.
    const auto send_and_close = [&](BoardReading held) {
        return send_sound(held.link, held.record, name, pages, progress, environment, observer);
    };
    if (auto sent = send_and_close(std::move(reading)); !sent)
        return std::move(sent).take_error();
    // A new link and reading; the one the write used is already closed by then.
    auto after = read_board_keeping_link(connector, port, Listing::Required);
    // Prefixed because, once the end was sent, the sound may be on the board even though it cannot
    // be confirmed.
    if (!after)
        return fail(SOUND_UNCONFIRMED_TEXT + after.error());
    // The expected size is sound_bytes, blank page included, which matches what listed_sound_size
    // states before the write.
    if (auto confirmed = confirm_sound(before, after->record, name, sound_bytes(pages.size()));
        !confirmed) {
        return std::move(confirmed).take_error();
    }
    if (observer.confirmed)
        observer.confirmed(after->record.sound_entries.back(), after->record);
    // Returned with its link open, so a further write can go out on it.
    return after;
}

}  // namespace tovexa::board
