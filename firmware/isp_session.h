#pragma once
// Re-flashing the board's microcontroller through its boot ROM's serial ISP
// bootloader: handshake, identification, erase, then the firmware written
// one 1 KiB unit at a time from the highest address down, each unit compared
// with the RAM it was copied from.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "firmware/image_check.h"
#include "serial/port_device.h"
#include "serial/reply_reader.h"

namespace tovexa::firmware {

// Every unit compared, yet the part restarted into its application still
// answers its bootloader: its vector table, in the 512 bytes no compare can
// see, did not reach the flash whole.
inline constexpr const char* TEXT_LEFT_IN_BOOTLOADER =
    "la carte est restée dans son bootloader après la programmation : elle ne démarre pas le "
    "firmware écrit (table des vecteurs abîmée ?) — relancez la programmation";

// How long the part restarted at the end of a job has to answer as its
// bootloader would: the boot ROM answers within milliseconds, an application
// not at all.
inline constexpr serial::Duration START_CHECK_WAIT = std::chrono::milliseconds(500);

// (units written, units in total), after each unit; never called with 0
// written, and not at all when there is nothing to write.
using ProgressSink = std::function<void(unsigned done, unsigned total)>;

// The session itself, for an image that passed its checks; every unit is
// compared, a read-protected image's too, since its protection takes effect
// only when the part next starts. A part that started protected refuses the
// writes to RAM even after the erase: it is restarted once, unprotected.
Status write_image(const serial::Connector& connector, const std::string& port,
                   const ProgressSink& progress, const CheckedImage& image);

// One command (ending in CR) and its return code, skipping one echo of it.
Status send_command(serial::ReplyReader& reader, std::string_view command);
// One encoded block after a write-to-RAM command; the answer must be OK.
Status send_data_block(serial::ReplyReader& reader, std::string_view encoded);
// Compares the unit just copied to `unit_offset` with the RAM buffer it came
// from (echo on), beyond the boot ROM's shadow for the unit at 0.
Status verify_unit(serial::ReplyReader& reader, std::uint32_t unit_offset);

}  // namespace tovexa::firmware
