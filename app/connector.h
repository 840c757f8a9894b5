#pragma once
// The ports this process opens: device nodes through termios and, while
// TOVEXA_SIMULATOR is set, the simulated TOVEX boxes, each paced at the real
// line rate on its own and switched into the faults TOVEXA_SIMULATOR_FAULTS
// names.

#include "common/result.h"
#include "serial/port_device.h"

namespace tovexa::app {

// Build it once per process: the simulated board it may hold is shared by
// every job of the run. Fails, before any port opens, on faults it cannot
// read.
Result<serial::Connector> application_connector();

}  // namespace tovexa::app
