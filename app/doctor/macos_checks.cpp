/*
 * Checks the USB serial adapters on macOS, where the snapshot holds only the port list and the USB
 * devices, with no driver or node details. check_macos_usb_devices reports each recognised TOVEX
 * as Ok with its ports, or as a Problem when no port matches it; other adapters are only named.
 * check_macos_drivers reports identified TOVEX ports that a second, Apple-driven port also serves.
 */
#include <algorithm>

#include "app/discovery.h"
#include "app/doctor/checks.h"
#include "app/ports/identify.h"

namespace tovexa::app::doctor {
namespace {

// A port belongs to the device when it is a USB port and its vendor id, product id and serial
// number all equal the device's, so devices with equal ids and serial number get the same ports.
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

void check_macos_usb_devices(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    bool tovex = false;
    bool others = false;
    for (const UsbDevice& device : snapshot.usb_devices) {
        const UsbSerialChip* chip = wch_serial_chip(device.vendor_id, device.product_id);
        if (chip == nullptr)
            continue;
        if (!is_tovex_device(device)) {
            out.push_back(other_adapter_finding(device, *chip));
            others = true;
            continue;
        }
        tovex = true;
        const std::vector<std::string> ports = ports_of(snapshot, device);
        // A recognised TOVEX with no matching port is taken to mean that the driver is missing, so
        // the remedy is to install it and replug.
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
    if (!tovex && identified_ports(snapshot.ports).empty())
        out.push_back(absent_finding(others));
}

void check_macos_drivers(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    // Each identified port is paired with every port in the list, and each pair that
    // same_device_apple_node accepts gives its own Ok finding.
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
