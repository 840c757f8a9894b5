/*
 * Picks the process's port connector: plain POSIX when the environment names no simulated boards,
 * otherwise a paced simulated one that is also handed the POSIX opener.
 */
#include "app/connector.h"

#include "serial/posix_port_device.h"
#include "sim/fault_list.h"
#include "sim/simulated_port_device.h"

namespace tovexa::app {

Result<serial::Connector> application_connector() {
    serial::Connector posix = serial::posix_connector();
    auto boards = sim::faulty_boards_from_environment();
    // A fault list that cannot be read fails the whole connector.
    if (!boards)
        return std::move(boards).take_error();
    if (boards->empty())
        return posix;
    return sim::simulated_connector(std::move(*boards), serial::steady_clock(), /*paced=*/true,
                                    posix.open_device);
}

}  // namespace tovexa::app
