#pragma once
// Finding the TOVEX among the system's ports, as both the window and the
// command line do it.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/port_entry.h"
#include "app/ports/identify.h"

namespace tovexa::app {

// WCH's download page of its macOS CH34x serial driver.
inline constexpr const char* DRIVER_PAGE_URL =
    "https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html";

// The window's, and the command line's, which has no button to press.
inline constexpr const char* NO_BOARD_TEXT =
    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis cliquez sur Détecter.";
inline constexpr const char* NO_BOARD_TEXT_COMMAND_LINE =
    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis relancez ; s'il reste introuvable : "
    "tovexa doctor";
inline constexpr const char* UNRECOGNISED_PREFIX =
    "Aucun bruiteur Ravelle identifié. Ports USB vus : ";

// The programmers' port names, the preferred one first, or the text that
// says why there is none.
struct FoundPort {
    std::vector<std::string> port_names;  // never empty
};
struct NoPort {
    std::string status_text;
};
using Discovery = std::variant<FoundPort, NoPort>;

// True when `apple` is the node that Apple's driver made for the device that
// WCH's driver serves as `wch` ("/dev/cu.usbserial-1420" beside
// "/dev/cu.wchusbserial1420", with the same USB data).
bool same_device_apple_node(const PortEntry& wch, const PortEntry& apple);

// True when two entries lead to one device: its call-out and dial-in nodes
// (/dev/cu.… and /dev/tty.…), or the nodes of the two drivers that may
// serve it on macOS.
bool same_device(const PortEntry& a, const PortEntry& b);

// Every identified TOVEX in the order of preference, each device once,
// under the node listed first (WCH's driver's, whose names are preferred).
std::vector<ProgrammerPort> discover_all(const std::vector<PortEntry>& ports);

// `no_board_text` is what NoPort says when no USB port is seen at all.
Discovery discover_port(const std::vector<PortEntry>& ports,
                        std::string_view no_board_text = NO_BOARD_TEXT);

}  // namespace tovexa::app
