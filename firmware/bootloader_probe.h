#pragma once
// Whether a board is left in its boot ROM's bootloader: the part restarted
// as a reading restarts it, into its application, still answers the
// bootloader's autobaud question. Only a part without valid code does: its
// boot ROM enters the bootloader after every restart.

#include <string>

#include "common/result.h"
#include "serial/port_device.h"
#include "serial/serial_link.h"

namespace tovexa::firmware {

// True only when "Synchronized" comes back; silence, other bytes or a port
// that cannot be opened all say no.
bool bootloader_answers(const serial::Connector& connector, const std::string& port);

// The question asked on `link`, open at the bootloader's rate, once the part
// has been restarted: true only when "Synchronized" comes back; the port's
// failure when it fails, since then nothing was heard either way.
// The answer is awaited for `wait`.
Result<bool> bootloader_answers_on(serial::SerialLink& link,
                                   serial::Duration wait = serial::DEFAULT_TIMEOUT);

}  // namespace tovexa::firmware
