#pragma once
// Whether a board is left in its boot ROM's bootloader: the part restarted
// as a reading restarts it, into its application, still answers the
// bootloader's autobaud question. Only a part without valid code does: its
// boot ROM enters the bootloader after every restart.

#include <string>

#include "serial/port_device.h"

namespace tovexa::firmware {

// True only when "Synchronized" comes back; silence, other bytes or a port
// that cannot be opened all say no.
bool bootloader_answers(const serial::Connector& connector, const std::string& port);

}  // namespace tovexa::firmware
