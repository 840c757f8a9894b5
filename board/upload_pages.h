#pragma once
// Storing a sound already packed into pages: one attempt, never retried,
// since pages already written cannot be taken back. The board's record is
// read before the header, to refuse a sound that may not be written, and
// again after the end, to confirm that the sound was stored.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "audio/sound_pages.h"
#include "board/board_info.h"
#include "board/frame.h"
#include "board/operations.h"
#include "board/write_observer.h"
#include "common/result.h"
#include "serial/port_device.h"

namespace tovexa::board {

inline constexpr std::uint8_t SOUND_KIND = 0x21;

// Whole percentages of the pages sent, 0 to 100, each reported once.
using PercentSink = std::function<void(std::uint8_t percent)>;

// The last percentage reported; 255 until the first. An atomic exchange
// makes each value reported once however the reports are scheduled.
class ProgressCell {
public:
    bool changes_to(std::uint8_t percent) { return last_.exchange(percent) != percent; }

private:
    std::atomic<std::uint8_t> last_{255};
};

Bytes sound_header(const DateStamp& stamp, std::string_view name);

// The record read after the write, once it lists the new sound. The pages
// may come from a file just decoded or from a sound written before (read
// back whole from the journal): they are sent as they are, under `name`,
// with the date of this write. `observer` hears of the sound before its
// first byte and once the listing confirms it.
Result<BoardInfo> upload_pages(const serial::Connector& connector, const std::string& port,
                               const std::string& name, std::span<const audio::SoundPage> pages,
                               const PercentSink& progress,
                               const BoardEnvironment& environment = {},
                               const WriteObserver& observer = {});

// The same write on the link of a reading just made (read_board_keeping_link),
// whose record decides whether the sound may go: one restart fewer than
// upload_pages, which reads on a link of its own.
Result<BoardInfo> upload_pages_on(BoardReading reading, const serial::Connector& connector,
                                  const std::string& port, const std::string& name,
                                  std::span<const audio::SoundPage> pages,
                                  const PercentSink& progress,
                                  const BoardEnvironment& environment = {},
                                  const WriteObserver& observer = {});

// upload_pages_on whose confirming reading keeps its link, so that another
// write (a set written back one sound after another) goes out on it without
// restarting the board once more.
Result<BoardReading> upload_pages_keeping_link(
    BoardReading reading, const serial::Connector& connector, const std::string& port,
    const std::string& name, std::span<const audio::SoundPage> pages, const PercentSink& progress,
    const BoardEnvironment& environment = {}, const WriteObserver& observer = {});

}  // namespace tovexa::board
