#pragma once
// The system's serial ports, in the order the system enumerates them.

#include <vector>

#include "app/port_entry.h"
#include "common/result.h"

namespace tovexa::app {

// With TOVEXA_SIMULATOR set (to any value, even empty) the simulated TOVEX
// boxes are appended, so that discovery finds them like plugged-in
// programmers.
Result<std::vector<PortEntry>> list_ports();

// The `index`-th simulated TOVEX, from 0.
PortEntry simulated_port_entry(std::size_t index = 0);

}  // namespace tovexa::app
