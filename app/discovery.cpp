#include "app/discovery.h"

#include "app/ports/identify.h"

namespace tovexa::app {

Discovery discover_port(const std::vector<PortEntry>& ports) {
    if (auto port = find_programmer_port(ports))
        return FoundPort{port->port_name};
    const std::string seen = describe_usb_ports(ports);
    if (seen.empty())
        return NoPort{NO_BOARD_TEXT};
    return NoPort{UNRECOGNISED_PREFIX + seen};
}

}  // namespace tovexa::app
