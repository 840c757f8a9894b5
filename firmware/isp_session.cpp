#include "firmware/isp_session.h"

#include "firmware/isp_commands.h"
#include "serial/serial_link.h"

namespace tovexa::firmware {
namespace {

using serial::ReplyReader;

std::string_view without_line_end(std::string_view command) {
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) {
        command.remove_suffix(1);
    }
    return command;
}

Status handshake(ReplyReader& reader) {
    serial::SerialLink& link = reader.link();
    if (auto s = link.write_all(AUTOBAUD); !s)
        return s;
    if (auto s = serial::expect_line(reader, SYNCHRONIZED); !s)
        return s;
    if (auto s = link.write_all(handshake_command()); !s)
        return s;
    if (auto s = serial::expect_line(reader, OK); !s)
        return s;
    if (auto s = link.write_all(crystal_command()); !s)
        return s;
    return serial::expect_line(reader, OK);
}

// The return code and the part number; the number itself is not checked, any
// part whose bootloader answers 0 is taken.
Status identify(ReplyReader& reader) {
    if (auto s = reader.link().write_all(identify_command()); !s)
        return s;
    std::string reply;
    int collected = 0;
    while (collected < 2) {
        auto line = reader.read_line();
        if (!line)
            return std::move(line).take_error();
        if (collected == 0 && *line == IDENTIFY_ECHO)
            continue;
        reply += *line + '\r';
        ++collected;
    }
    if (reply.front() == '0')
        return {};
    return fail("appareil non identifié (réponse '" + std::string(trim_right(reply)) +
                "') — programmation annulée");
}

Status erase_all(ReplyReader& reader) {
    for (const std::string& command :
         {unlock_command(), prepare_command(), erase_command(), unlock_command()}) {
        if (auto s = send_command(reader, command); !s)
            return s;
    }
    return {};
}

// Both halves go to RAM with echo off (the bootloader would echo the data
// too), then one copy writes the unit.
Status write_unit(ReplyReader& reader, const FlashBlock& first, const FlashBlock& second) {
    if (auto s = send_command(reader, prepare_command()); !s)
        return s;
    if (auto s = send_command(reader, echo_command(false)); !s)
        return s;
    if (auto s = send_command(reader, write_ram_command(RAM_BUFFER_FIRST)); !s)
        return s;
    if (auto s = send_data_block(reader, first.encoded); !s)
        return s;
    if (auto s = send_command(reader, write_ram_command(RAM_BUFFER_SECOND)); !s)
        return s;
    if (auto s = send_data_block(reader, second.encoded); !s)
        return s;
    if (auto s = send_command(reader, echo_command(true)); !s)
        return s;
    if (auto s = send_command(reader, prepare_command()); !s)
        return s;
    return send_command(reader, copy_command(first.offset));
}

}  // namespace

Status send_command(ReplyReader& reader, std::string_view command) {
    if (auto s = reader.link().write_all(command); !s)
        return s;
    auto line = reader.read_line();
    if (!line)
        return std::move(line).take_error();
    if (*line == without_line_end(command)) {
        line = reader.read_line();
        if (!line)
            return std::move(line).take_error();
    }
    const std::string_view answer = trim_right(trim_left(*line));
    const auto code = parse_return_code(answer);
    if (!code)
        return fail("réponse ISP non numérique: '" + std::string(answer) + "'");
    if (*code != 0) {
        return fail("commande '" + std::string(trim_right(command)) + "' refusée (code " +
                    std::to_string(*code) + ")");
    }
    return {};
}

Status send_data_block(ReplyReader& reader, std::string_view encoded) {
    if (auto s = reader.link().write_all(encoded); !s)
        return s;
    auto line = reader.read_line();
    if (!line)
        return std::move(line).take_error();
    if (*line != OK)
        return fail("bloc de données refusé: réponse '" + *line + "'");
    return {};
}

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress) {
    return run_firmware_job(connector, port, progress, [] { return build_flash_blocks(); });
}

Status run_firmware_job(const serial::Connector& connector, const std::string& port,
                        const ProgressSink& progress, const BlockSource& blocks) {
    // The link closes when it goes out of scope, on every path.
    auto link = serial::open_link(connector, port, serial::ISP_BAUD);
    if (!link)
        return std::move(link).take_error();
    if (auto s = serial::reset_to_bootloader(*link); !s)
        return s;

    ReplyReader reader(*link);
    if (auto s = handshake(reader); !s)
        return s;
    if (auto s = identify(reader); !s)
        return s;

    const std::vector<FlashBlock> list = blocks();
    if (auto s = erase_all(reader); !s)
        return s;

    // The unit at offset 0 carries the vector checksum: written last, so that
    // an interrupted job never leaves a part that boots a half-written image.
    const auto units = static_cast<unsigned>(list.size() / 2);
    for (unsigned k = 1; k <= units; ++k) {
        const std::size_t first = 2 * (units - k);
        if (auto s = write_unit(reader, list[first], list[first + 1]); !s)
            return s;
        if (progress)
            progress(k, units);
    }
    return serial::reset_to_application(*link);
}

}  // namespace tovexa::firmware
