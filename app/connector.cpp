#include "app/connector.h"

#include "serial/posix_port_device.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::app {

serial::Connector application_connector() {
    serial::Connector posix = serial::posix_connector();
    auto board = sim::simulated_board_from_environment(sim::isp_bootloader_factory());
    if (!board)
        return posix;

    serial::Clock& clock = serial::steady_clock();
    return serial::Connector{
        [board, open_posix = posix.open_device, &clock](const std::string& port, std::uint32_t baud)
            -> Result<std::unique_ptr<serial::PortDevice>> {
            if (port != sim::SIMULATED_PORT_NAME)
                return open_posix(port, baud);
            auto device = sim::SimulatedPortDevice::open(board, clock, baud, /*paced=*/true);
            if (!device)
                return std::move(device).take_error();
            return std::unique_ptr<serial::PortDevice>(std::move(*device));
        },
        &clock, [](const std::string& port) { return port == sim::SIMULATED_PORT_NAME; }};
}

}  // namespace tovexa::app
