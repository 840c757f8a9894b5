#pragma once
// One serial port as the system enumerates it.

#include <cstdint>
#include <optional>
#include <string>

namespace tovexa::app {

enum class PortKind { Usb, Pci, Bluetooth, Unknown };

struct PortEntry {
    std::string port_name;
    PortKind kind = PortKind::Unknown;
    std::uint16_t vendor_id = 0;   // USB only
    std::uint16_t product_id = 0;  // USB only
    std::optional<std::string> serial_number;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

}  // namespace tovexa::app
