#pragma once
// The ports this process opens: device nodes through termios and, while
// TOVEXA_SIMULATOR is set, the simulated TOVEX boxes, each paced at the real
// line rate on its own.

#include "serial/port_device.h"

namespace tovexa::app {

// Build it once per process: the simulated board it may hold is shared by
// every job of the run.
serial::Connector application_connector();

}  // namespace tovexa::app
