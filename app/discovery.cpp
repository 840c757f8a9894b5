#include "app/discovery.h"

#include <algorithm>
#include <string_view>

namespace tovexa::app {
namespace {

// The part of a node name that its call-out and dial-in twins share.
std::string_view device_of(std::string_view port_name) {
    for (std::string_view node : {"/dev/cu.", "/dev/tty."}) {
        if (port_name.starts_with(node))
            return port_name.substr(node.size());
    }
    return port_name;
}

}  // namespace

std::vector<ProgrammerPort> discover_all(const std::vector<PortEntry>& ports) {
    std::vector<ProgrammerPort> found;
    for (ProgrammerPort& port : find_programmer_ports(ports)) {
        const bool twin = std::any_of(found.begin(), found.end(), [&](const ProgrammerPort& seen) {
            return device_of(seen.port_name) == device_of(port.port_name);
        });
        if (!twin)
            found.push_back(std::move(port));
    }
    return found;
}

Discovery discover_port(const std::vector<PortEntry>& ports) {
    const std::vector<ProgrammerPort> all = discover_all(ports);
    if (!all.empty()) {
        FoundPort found;
        for (const ProgrammerPort& port : all)
            found.port_names.push_back(port.port_name);
        return found;
    }
    const std::string seen = describe_usb_ports(ports);
    if (seen.empty())
        return NoPort{NO_BOARD_TEXT};
    return NoPort{UNRECOGNISED_PREFIX + seen};
}

}  // namespace tovexa::app
