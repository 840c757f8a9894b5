#include "app/connector.h"

#include "serial/posix_port_device.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port_device.h"

namespace tovexa::app {

serial::Connector application_connector() {
    serial::Connector posix = serial::posix_connector();
    auto boards = sim::simulated_boards_from_environment(sim::isp_bootloader_factory());
    if (boards.empty())
        return posix;
    return sim::simulated_connector(std::move(boards), serial::steady_clock(), /*paced=*/true,
                                    posix.open_device);
}

}  // namespace tovexa::app
