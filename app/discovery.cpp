/*
 * Picks the identified TOVEX programmer ports out of the system's port list and keeps one node per
 * physical device. Two entries count as one device when they are the cu./tty. twins of one node.
 * They also count as one when one is WCH driver's wchusbserialX node and the other Apple's
 * usbserial-X node with identical USB data. discover_port wraps the result in FoundPort, or in a
 * NoPort whose text lists the USB ports seen, or says there are none.
 */
#include "app/discovery.h"

#include <algorithm>
#include <string_view>

namespace tovexa::app {
namespace {

// The node names of WCH's driver and of Apple's, before the device's location.
constexpr std::string_view WCH_NODE_KEY = "wchusbserial";
constexpr std::string_view APPLE_NODE_KEY = "usbserial-";

// Only USB entries qualify, and every descriptor field must be equal, absent ones included.
bool same_usb_data(const PortEntry& a, const PortEntry& b) {
    return a.kind == PortKind::Usb && b.kind == PortKind::Usb && a.vendor_id == b.vendor_id &&
           a.product_id == b.product_id && a.serial_number == b.serial_number &&
           a.manufacturer == b.manufacturer && a.product == b.product;
}

// The part of a node name that its call-out and dial-in twins share.
std::string_view device_of(std::string_view port_name) {
    for (std::string_view node : {"/dev/cu.", "/dev/tty."}) {
        if (port_name.starts_with(node))
            return port_name.substr(node.size());
    }
    return port_name;
}

}  // namespace

bool same_device_apple_node(const PortEntry& wch, const PortEntry& apple) {
    const auto key = wch.port_name.find(WCH_NODE_KEY);
    if (key == std::string::npos || !same_usb_data(wch, apple))
        return false;
    // The location suffix, "1420" from "/dev/cu.wchusbserial1420", must end the Apple name as
    // "usbserial-1420"; a candidate that is itself a WCH node is rejected.
    const std::string location = wch.port_name.substr(key + WCH_NODE_KEY.size());
    return apple.port_name.ends_with(std::string(APPLE_NODE_KEY) + location) &&
           apple.port_name.find(WCH_NODE_KEY) == std::string::npos;
}

bool same_device(const PortEntry& a, const PortEntry& b) {
    return device_of(a.port_name) == device_of(b.port_name) || same_device_apple_node(a, b) ||
           same_device_apple_node(b, a);
}

std::vector<ProgrammerPort> discover_all(const std::vector<PortEntry>& ports) {
    std::vector<ProgrammerPort> found;
    for (ProgrammerPort& port : find_programmer_ports(ports)) {
        // Order is kept: the first node of each device wins and its later twins are dropped.
        const bool twin = std::any_of(found.begin(), found.end(), [&](const ProgrammerPort& seen) {
            return same_device(seen, port);
        });
        if (!twin)
            found.push_back(std::move(port));
    }
    return found;
}

Discovery discover_port(const std::vector<PortEntry>& ports, std::string_view no_board_text) {
    const std::vector<ProgrammerPort> all = discover_all(ports);
    if (!all.empty()) {
        FoundPort found;
        for (const ProgrammerPort& port : all)
            found.port_names.push_back(port.port_name);
        return found;
    }
    const std::string seen = describe_usb_ports(ports);
    if (seen.empty())
        return NoPort{std::string(no_board_text)};
    return NoPort{UNRECOGNISED_PREFIX + seen};
}

}  // namespace tovexa::app
