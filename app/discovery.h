#pragma once
// Finding the TOVEX among the system's ports, as both the window and the
// command line do it.

#include <string>
#include <variant>
#include <vector>

#include "app/port_entry.h"

namespace tovexa::app {

// WCH's download page of its macOS CH34x serial driver.
inline constexpr const char* DRIVER_PAGE_URL =
    "https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html";

inline constexpr const char* NO_BOARD_TEXT =
    "Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis cliquez sur Détecter.";
inline constexpr const char* UNRECOGNISED_PREFIX =
    "Aucun bruiteur Ravelle identifié. Ports USB vus : ";

// The programmer's port name, or the text that says why there is none.
struct FoundPort {
    std::string port_name;
};
struct NoPort {
    std::string status_text;
};
using Discovery = std::variant<FoundPort, NoPort>;

Discovery discover_port(const std::vector<PortEntry>& ports);

}  // namespace tovexa::app
