#pragma once
// The last check, the one that decides: can the TOVEX be opened?

#include <vector>

#include "app/doctor/findings.h"
#include "serial/port_device.h"

namespace tovexa::app::doctor {

// Opens the port Tovexa would use through `connector`, as the board
// operations do, and closes it at once. OK only when it opened.
Finding check_opening(const serial::Connector& connector, const std::vector<PortEntry>& ports);

}  // namespace tovexa::app::doctor
