#include "app/doctor/open_check.h"

#include "app/ports/identify.h"
#include "serial/serial_link.h"

namespace tovexa::app::doctor {

Finding check_opening(const serial::Connector& connector, const std::vector<PortEntry>& ports) {
    const std::optional<ProgrammerPort> port = find_programmer_port(ports);
    if (!port)
        return {Severity::Notice, "Aucun TOVEX à ouvrir."};
    auto link = serial::open_link(connector, port->port_name, serial::BOARD_BAUD);
    if (!link)
        return {Severity::Problem, link.error()};
    return {Severity::Ok,
            "Ouverture de " + port->port_name + " réussie : Tovexa peut s'en servir."};
}

}  // namespace tovexa::app::doctor
