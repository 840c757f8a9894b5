#include <algorithm>

#include "app/discovery.h"
#include "app/doctor/checks.h"
#include "app/ports/identify.h"

namespace tovexa::app::doctor {
namespace {

// The node names of WCH's driver and of Apple's, before the device's location.
constexpr std::string_view WCH_NODE_KEY = "wchusbserial";
constexpr std::string_view APPLE_NODE_KEY = "usbserial-";

bool same_usb_data(const PortEntry& a, const PortEntry& b) {
    return a.kind == PortKind::Usb && b.kind == PortKind::Usb && a.vendor_id == b.vendor_id &&
           a.product_id == b.product_id && a.serial_number == b.serial_number &&
           a.manufacturer == b.manufacturer && a.product == b.product;
}

std::vector<std::string> ports_of(const SystemSnapshot& snapshot, const UsbDevice& device) {
    std::vector<std::string> names;
    for (const PortEntry& port : snapshot.ports) {
        if (port.kind == PortKind::Usb && port.vendor_id == device.vendor_id &&
            port.product_id == device.product_id && port.serial_number == device.serial_number)
            names.push_back(port.port_name);
    }
    return names;
}

}  // namespace

bool same_device_apple_node(const PortEntry& wch, const PortEntry& apple) {
    const auto key = wch.port_name.find(WCH_NODE_KEY);
    if (key == std::string::npos || !same_usb_data(wch, apple))
        return false;
    const std::string location = wch.port_name.substr(key + WCH_NODE_KEY.size());
    return apple.port_name.ends_with(std::string(APPLE_NODE_KEY) + location) &&
           apple.port_name.find(WCH_NODE_KEY) == std::string::npos;
}

void check_macos_usb_devices(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    bool any = false;
    for (const UsbDevice& device : snapshot.usb_devices) {
        const UsbSerialChip* chip = wch_serial_chip(device.vendor_id, device.product_id);
        if (chip == nullptr)
            continue;
        any = true;
        const std::vector<std::string> ports = ports_of(snapshot, device);
        if (ports.empty()) {
            out.push_back(
                {Severity::Problem, chip_label(device, *chip) +
                                        " : branché, mais sans port série, car le pilote manque — "
                                        "installez le pilote CH34x de WCH (" +
                                        DRIVER_PAGE_URL + "), puis rebranchez le TOVEX."});
            continue;
        }
        out.push_back({Severity::Ok, chip_label(device, *chip) + " : port " + joined(ports) + "."});
    }
    if (!any && identified_ports(snapshot.ports).empty())
        out.push_back({Severity::Notice, NOTHING_PLUGGED_IN});
}

void check_macos_drivers(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    for (const PortEntry& wch : identified_ports(snapshot.ports)) {
        for (const PortEntry& apple : snapshot.ports) {
            if (same_device_apple_node(wch, apple))
                out.push_back(
                    {Severity::Ok, "Deux pilotes servent le même TOVEX : Tovexa utilise " +
                                       wch.port_name + " (pilote de WCH) ; " + apple.port_name +
                                       " (pilote d'Apple) peut être laissé tel quel."});
        }
    }
}

}  // namespace tovexa::app::doctor
