#include "firmware/bootloader_probe.h"

#include "firmware/isp_commands.h"
#include "serial/reply_reader.h"
#include "serial/serial_link.h"

namespace tovexa::firmware {

bool bootloader_answers(const serial::Connector& connector, const std::string& port) {
    auto link = serial::open_link(connector, port, serial::ISP_BAUD);
    if (!link)
        return false;
    // Not the restart into the bootloader: that one puts any part there.
    if (!serial::reset_to_application(*link))
        return false;
    serial::drain_input(*link);
    if (!link->write_all(AUTOBAUD))
        return false;
    serial::ReplyReader reader(*link);
    return serial::expect_line(reader, SYNCHRONIZED).ok();
}

}  // namespace tovexa::firmware
