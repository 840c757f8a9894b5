/*
 * Joins board reading to the bootloader probe. read_board and format_board give the board::
 * operations a check to run when a reading hears no frame. That check asks whether the bootloader
 * answers, and if so fails with the awaiting-firmware text naming the remedy. remedy_on_port
 * builds that remedy command, adding a --port argument quoted for a POSIX shell when the name
 * needs it.
 */
#include "app/board_reading.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "firmware/bootloader_probe.h"

namespace tovexa::app {

bool awaits_firmware(const serial::Connector& connector, const std::string& port) {
    return firmware::bootloader_answers(connector, port);
}

std::string flash_remedy(const std::string& port, bool name_port) {
    return remedy_on_port(REMEDY_COMMAND_LINE, port, name_port);
}

std::string remedy_on_port(std::string_view command, const std::string& port, bool name_port) {
    if (!name_port)
        return std::string(command);
    // A port is left bare only if it is non-empty and every byte is alphanumeric or one of
    // "/._-+:@,=". The c != '\0' test matters because strchr would otherwise match the string's
    // own terminator.
    const bool plain = !port.empty() && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               (c != '\0' && std::strchr("/._-+:@,=", c) != nullptr);
    });
    if (plain)
        return std::string(command) + " --port " + port;
    // Single-quoted form: each ' inside becomes '\'' (close, escaped quote, reopen). For example,
    // the port a'b gives 'a'\''b'.
    std::string quoted = "'";
    for (char c : port)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::string(command) + " --port " + quoted + "'";
}

board::SilenceCheck awaits_firmware_check(const serial::Connector& connector,
                                          const std::string& port, std::string remedy) {
    // The connector is captured by reference, so the returned check must not outlive the connector
    // it was given. The port and remedy are copied into it.
    return [&connector, port, remedy = std::move(remedy)]() -> Status {
        if (awaits_firmware(connector, port))
            return fail(awaits_firmware_text(remedy));
        // An empty Status reports that the board does not await its firmware.
        return {};
    };
}

Result<board::BoardInfo> read_board(const serial::Connector& connector, const std::string& port,
                                    board::Listing listing, const std::string& remedy) {
    return board::read_board_info(connector, port, listing,
                                  awaits_firmware_check(connector, port, remedy));
}

Result<board::BoardInfo> format_board(const serial::Connector& connector, const std::string& port,
                                      const std::string& remedy) {
    return board::format_board(connector, port, {}, awaits_firmware_check(connector, port, remedy));
}

}  // namespace tovexa::app
