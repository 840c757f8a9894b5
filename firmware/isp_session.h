#pragma once
// Re-flashing the board's microcontroller through its boot ROM's serial ISP
// bootloader: handshake, identification, erase, then the firmware written
// one 1 KiB unit at a time from the highest address down.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "firmware/flash_blocks.h"
#include "serial/port_device.h"
#include "serial/reply_reader.h"

namespace tovexa::firmware {

// (units written, units in total), after each unit; never called with 0
// written, and not at all when there is nothing to write.
using ProgressSink = std::function<void(unsigned done, unsigned total)>;
// Where the blocks come from: the built-in firmware unless a caller says so.
using BlockSource = std::function<std::vector<FlashBlock>()>;

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress);
Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const BlockSource& blocks);

// One command (ending in CR) and its return code, skipping one echo of it.
Status send_command(serial::ReplyReader& reader, std::string_view command);
// One encoded block after a write-to-RAM command; the answer must be OK.
Status send_data_block(serial::ReplyReader& reader, std::string_view encoded);

}  // namespace tovexa::firmware
