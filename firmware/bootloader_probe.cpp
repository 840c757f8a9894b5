/*
 * Asks a restarted part the bootloader's autobaud question and listens for the synchronization
 * line. bootloader_answers opens the port itself and restarts the part into its application;
 * bootloader_answers_on works on a link the caller already holds.
 */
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
    auto answers = bootloader_answers_on(*link);
    return answers && *answers;
}

Result<bool> bootloader_answers_on(serial::SerialLink& link, serial::Duration wait) {
    // Bytes left waiting are dropped first so that they cannot be taken for the reply.
    serial::drain_input(link);
    link.set_timeout(wait);
    if (auto sent = link.write_all(AUTOBAUD); !sent)
        return std::move(sent).take_error();
    serial::ReplyReader reader(link);
    auto heard = serial::expect_line(reader, SYNCHRONIZED);
    // The timeout set to `wait` for the reply goes back to DEFAULT_TIMEOUT before the reply is
    // judged.
    link.set_timeout(serial::DEFAULT_TIMEOUT);
    if (heard)
        return true;
    // A missing reply is an error only when the link itself was lost; otherwise it just means no
    // bootloader.
    if (link.lost())
        return std::move(heard).take_error();
    return false;
}

}  // namespace tovexa::firmware
