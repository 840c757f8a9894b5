#pragma once
// Reading a board, and telling a board left in its bootloader from one that
// is merely silent. board/ knows that no frame came, firmware/ that the
// bootloader answers; neither knows of the other, so they meet here.

#include <string>
#include <string_view>

#include "board/operations.h"
#include "common/result.h"
#include "serial/port_device.h"

namespace tovexa::app {

// A flash cut off after its erase leaves no valid code: the boot ROM then
// stays in its bootloader at every restart, and only a new flash helps.
inline constexpr const char* TEXT_AWAITS_FIRMWARE_STATE =
    "Le bruiteur attend son firmware (programmation interrompue ?)";
inline constexpr const char* REMEDY_COMMAND_LINE = "tovexa flash";

// The state and how to leave it, e.g. "… — programmez-le : tovexa flash".
inline std::string awaits_firmware_text(std::string_view remedy) {
    return std::string(TEXT_AWAITS_FIRMWARE_STATE) + " — programmez-le : " + std::string(remedy);
}

// Whether a reading failed because the board awaits its firmware.
inline bool is_awaiting_firmware(const std::string& failure) {
    return failure == awaits_firmware_text(REMEDY_COMMAND_LINE);
}

// Whether the board on `port` has no valid code: restarted into its
// application as a reading restarts it, it answers the bootloader instead.
bool awaits_firmware(const serial::Connector& connector, const std::string& port);

// For a reading that heard no frame at all: fails with
// awaits_firmware_text(REMEDY_COMMAND_LINE) when the board awaits its firmware.
board::SilenceCheck awaits_firmware_check(const serial::Connector& connector,
                                          const std::string& port);

// board::read_board_info; when an attempt hears no frame at all, the board
// is asked once whether it awaits its firmware, and the reading stops with
// awaits_firmware_text(REMEDY_COMMAND_LINE) when it does.
Result<board::BoardInfo> read_board(const serial::Connector& connector, const std::string& port,
                                    board::Listing listing = board::Listing::MayFail);

// board::format_board, told the same way when its first attempt hears no
// frame and the board awaits its firmware.
Result<board::BoardInfo> format_board(const serial::Connector& connector, const std::string& port);

}  // namespace tovexa::app
