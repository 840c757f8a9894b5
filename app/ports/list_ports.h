#pragma once
// The system's serial ports, in the order the system enumerates them.

#include <vector>

#include "app/port_entry.h"
#include "common/result.h"

namespace tovexa::app {

// With TOVEXA_SIMULATOR set (to any value, even empty) the simulated TOVEX is
// appended, so that discovery finds it like a plugged-in programmer.
Result<std::vector<PortEntry>> list_ports();

PortEntry simulated_port_entry();

}  // namespace tovexa::app
