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

// The command that flashes the board on `port`: « tovexa flash », or, when
// `name_port` (several TOVEX present), « tovexa flash --port PORT », since
// without the port the command reaches the first TOVEX found. The port is
// quoted for the shell when it needs to be.
std::string flash_remedy(const std::string& port, bool name_port);

// `command` as a remedy for the board on `port`: with `name_port`,
// followed by « --port PORT », the port quoted for the shell when it needs
// to be.
std::string remedy_on_port(std::string_view command, const std::string& port, bool name_port);

// Whether a reading failed because the board awaits its firmware, whatever
// the remedy names.
inline bool is_awaiting_firmware(const std::string& failure) {
    return failure.starts_with(awaits_firmware_text(REMEDY_COMMAND_LINE));
}

// Whether the board on `port` has no valid code: restarted into its
// application as a reading restarts it, it answers the bootloader instead.
bool awaits_firmware(const serial::Connector& connector, const std::string& port);

// For a reading that heard no frame at all: fails with
// awaits_firmware_text(remedy) when the board awaits its firmware.
board::SilenceCheck awaits_firmware_check(const serial::Connector& connector,
                                          const std::string& port,
                                          std::string remedy = REMEDY_COMMAND_LINE);

// board::read_board_info; when an attempt hears no frame at all, the board
// is asked once whether it awaits its firmware, and the reading stops with
// awaits_firmware_text(remedy) when it does.
Result<board::BoardInfo> read_board(const serial::Connector& connector, const std::string& port,
                                    board::Listing listing = board::Listing::MayFail,
                                    const std::string& remedy = REMEDY_COMMAND_LINE);

// board::format_board, whose first reading is told the same way.
Result<board::BoardInfo> format_board(const serial::Connector& connector, const std::string& port,
                                      const std::string& remedy = REMEDY_COMMAND_LINE);

}  // namespace tovexa::app
