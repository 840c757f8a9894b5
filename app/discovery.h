#pragma once
// Finding the TOVEX among the system's ports, as both the window and the
// command line do it.

#include <string>
#include <variant>
#include <vector>

#include "app/port_entry.h"
#include "app/ports/identify.h"

namespace tovexa::app {

// WCH's download page of its macOS CH34x serial driver.
inline constexpr const char* DRIVER_PAGE_URL =
    "https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html";

inline constexpr const char* NO_BOARD_TEXT =
    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis cliquez sur Détecter.";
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

// Every identified TOVEX in the order of preference. A device listed twice,
// under its call-out node (/dev/cu.…) and its dial-in node (/dev/tty.…),
// counts once, under the node listed first.
std::vector<ProgrammerPort> discover_all(const std::vector<PortEntry>& ports);

Discovery discover_port(const std::vector<PortEntry>& ports);

}  // namespace tovexa::app
