#include "app/board_reading.h"

#include "firmware/bootloader_probe.h"

namespace tovexa::app {

bool awaits_firmware(const serial::Connector& connector, const std::string& port) {
    return firmware::bootloader_answers(connector, port);
}

board::SilenceCheck awaits_firmware_check(const serial::Connector& connector,
                                          const std::string& port) {
    return [&connector, port]() -> Status {
        if (awaits_firmware(connector, port))
            return fail(awaits_firmware_text(REMEDY_COMMAND_LINE));
        return {};
    };
}

Result<board::BoardInfo> read_board(const serial::Connector& connector, const std::string& port,
                                    board::Listing listing) {
    return board::read_board_info(connector, port, listing, awaits_firmware_check(connector, port));
}

Result<board::BoardInfo> format_board(const serial::Connector& connector, const std::string& port) {
    return board::format_board(connector, port, {}, awaits_firmware_check(connector, port));
}

}  // namespace tovexa::app
