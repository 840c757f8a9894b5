#pragma once

#include "app/controller/operations.h"
#include "serial/port_device.h"

namespace tovexa::app {

// The real board, firmware and system operations behind the window, all
// reaching ports through `connector`.
Operations application_operations(serial::Connector connector);

}  // namespace tovexa::app
