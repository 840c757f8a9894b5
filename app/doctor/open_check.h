#pragma once
// The last checks, those that decide: does each TOVEX open, and does the
// board behind it run its firmware?

#include <functional>
#include <string>
#include <vector>

#include "app/doctor/findings.h"
#include "serial/port_device.h"

namespace tovexa::app::doctor {

// Whether the board behind `port` waits in its bootloader for a firmware.
using FirmwareProbe = std::function<bool(const std::string& port)>;

// The TOVEX that discovery lists, each device once, in its order.
std::vector<std::string> tovex_ports(const std::vector<PortEntry>& ports);

// Opens `port` through `connector` as the board operations do and closes it
// at once; once it opened, asks `awaits_firmware`. OK only when it opened and
// the board runs its firmware. `several` when more than one TOVEX is plugged
// in: the remedy then names the port. A failure to open points to the
// problems with the port in `diagnosis`, the findings printed above, in place
// of the short hint that the port's failures carry elsewhere.
std::vector<Finding> check_board(const serial::Connector& connector, const std::string& port,
                                 bool several, const FirmwareProbe& awaits_firmware,
                                 const std::vector<Finding>& diagnosis);

}  // namespace tovexa::app::doctor
