#pragma once
// Recognising the TOVEX programmer among the system's serial ports.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/port_entry.h"

namespace tovexa::app {

// The port that discovery picked; only its name travels on.
using ProgrammerPort = PortEntry;

enum class DescriptorField { Product, Manufacturer, SerialNumber };
enum class AsciiFold { Lower, Upper };

struct IdentKey {
    DescriptorField field;
    AsciiFold fold;  // applied to the field before the search
    std::string_view key;
};

// Tried in this order; one match makes a USB port a candidate.
inline constexpr std::array<IdentKey, 5> IDENT_KEYS{{
    {DescriptorField::Product, AsciiFold::Lower, "ravelle"},
    {DescriptorField::Product, AsciiFold::Lower, "tove"},
    {DescriptorField::Manufacturer, AsciiFold::Lower, "ravelle"},
    {DescriptorField::Manufacturer, AsciiFold::Lower, "tove"},
    {DescriptorField::SerialNumber, AsciiFold::Upper, "TOVEX"},
}};

// Among candidates, a port name holding this (folded to lower case) wins:
// the WCH driver's node names carry it.
inline constexpr std::string_view PREFERRED_NAME_KEY = "wch";

// Every candidate in the order of preference: those whose name holds the
// key first, then the others, each group in enumeration order.
std::vector<ProgrammerPort> find_programmer_ports(const std::vector<PortEntry>& ports);
// The first of them.
std::optional<ProgrammerPort> find_programmer_port(const std::vector<PortEntry>& ports);

// The first row of IDENT_KEYS that a USB port matches; nothing for a port
// that is not a candidate.
std::optional<IdentKey> matching_key(const PortEntry& port);

// The USB ports seen, for the message shown when none was recognised; empty
// when there is no USB port.
std::string describe_usb_ports(const std::vector<PortEntry>& ports);

}  // namespace tovexa::app
