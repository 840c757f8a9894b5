#pragma once
// Storing a new sound taken from an audio file: one attempt, never retried,
// since pages already written cannot be taken back.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "board/frame.h"
#include "board/operations.h"
#include "common/result.h"
#include "serial/port_device.h"

namespace tovexa::board {

inline constexpr std::size_t BLANK_PAGE_BYTES = 256;
inline constexpr std::uint8_t BLANK_PAGE_BYTE = 0xFF;
inline constexpr std::uint8_t SOUND_KIND = 0x21;
inline constexpr const char* DEFAULT_SOUND_NAME = "SON";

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

// The last component of the path, extension included, or "SON" when there is
// none or it is not UTF-8.
std::string sound_name_for(std::string_view path);

Bytes sound_header(const DateStamp& stamp, std::string_view name);

// Decodes the file before the port is touched, so a bad file never restarts
// the board.
Status upload_sound(const serial::Connector& connector, const std::string& port,
                    const std::string& audio_path, const PercentSink& progress,
                    const BoardEnvironment& environment = {});

}  // namespace tovexa::board
