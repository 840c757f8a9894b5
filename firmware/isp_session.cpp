#include "firmware/isp_session.h"

#include <string>
#include <vector>

#include "common/utf8.h"
#include "firmware/bootloader_probe.h"
#include "firmware/isp_commands.h"
#include "serial/serial_link.h"

namespace tovexa::firmware {
namespace {

using serial::ReplyReader;

constexpr const char* TEXT_STILL_PROTECTED =
    "le bootloader refuse encore l'écriture en RAM après son redémarrage (protection en lecture, "
    "code 19) — programmation annulée";

std::string_view without_line_end(std::string_view command) {
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) {
        command.remove_suffix(1);
    }
    return command;
}

// A reply line as the user reads it in quotes: the bootloader's control
// characters (an escape sequence, a carriage return that would send the
// cursor back over the text) written out.
std::string quoted(std::string_view line) {
    return "'" + with_controls_escaped(line) + "'";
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
    std::vector<std::string> reply;
    // Echoes are skipped: a bootloader repeating its echo must not hold
    // the loop past the reply's deadline.
    const serial::TimePoint deadline = reader.link().reply_deadline();
    while (reply.size() < 2) {
        auto line = reader.read_line(deadline);
        if (!line)
            return std::move(line).take_error();
        if (reply.empty() && *line == IDENTIFY_ECHO)
            continue;
        reply.push_back(std::move(*line));
    }
    if (reply[0].starts_with('0'))
        return {};
    return fail(
        "appareil non identifié (réponse " +
        quoted(std::string(trim_right(reply[0])) + " / " + std::string(trim_right(reply[1]))) +
        ") — programmation annulée");
}

enum class UnitWrite { Done, RefusedByProtection };

Status erase_all(ReplyReader& reader) {
    for (const std::string& command :
         {unlock_command(), prepare_command(), erase_command(), unlock_command()}) {
        if (auto s = send_command(reader, command); !s)
            return s;
    }
    return {};
}

// The return code of one command, its echo skipped.
Result<std::int32_t> command_code(ReplyReader& reader, std::string_view command) {
    if (auto s = reader.link().write_all(command); !s)
        return std::move(s).take_error();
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
        return fail("réponse ISP non numérique: " + quoted(answer));
    return *code;
}

Error refused(std::string_view command, std::int32_t code) {
    return fail("commande '" + std::string(trim_right(command)) + "' refusée (code " +
                std::to_string(code) + ")");
}

// Both halves go to RAM with echo off (the bootloader would echo the data
// too), then one copy writes the unit. A write to RAM that the protection
// latched at the last restart refuses is told apart: a restart lifts it.
Result<UnitWrite> write_unit(ReplyReader& reader, const FlashBlock& first,
                             const FlashBlock& second) {
    if (auto s = send_command(reader, prepare_command()); !s)
        return std::move(s).take_error();
    if (auto s = send_command(reader, echo_command(false)); !s)
        return std::move(s).take_error();
    for (const FlashBlock* half : {&first, &second}) {
        const std::uint32_t ram = half == &first ? RAM_BUFFER_FIRST : RAM_BUFFER_SECOND;
        const std::string command = write_ram_command(ram);
        auto code = command_code(reader, command);
        if (!code)
            return std::move(code).take_error();
        if (*code == CODE_READ_PROTECTED)
            return UnitWrite::RefusedByProtection;
        if (*code != 0)
            return refused(command, *code);
        if (auto s = send_data_block(reader, half->encoded); !s)
            return std::move(s).take_error();
    }
    if (auto s = send_command(reader, echo_command(true)); !s)
        return std::move(s).take_error();
    if (auto s = send_command(reader, prepare_command()); !s)
        return std::move(s).take_error();
    if (auto s = send_command(reader, copy_command(first.offset)); !s)
        return std::move(s).take_error();
    return UnitWrite::Done;
}

// A unit at 0 that failed its compare already carries a valid vector table:
// erasing its sector again keeps the part in its bootloader, as a failure
// in any other unit does (the unit at 0 is then not written yet).
void erase_vector_table(ReplyReader& reader) {
    if (send_command(reader, prepare_command(0, 0)))
        (void)send_command(reader, erase_command(0, 0));
}

// The part restarted into its bootloader and spoken to until it takes
// commands: handshake and identification.
Status start_bootloader(ReplyReader& reader) {
    if (auto s = serial::reset_to_bootloader(reader.link()); !s)
        return s;
    if (auto s = handshake(reader); !s)
        return s;
    return identify(reader);
}

// After the erase the flash is blank, so a part that started protected is no
// longer protected once it starts again; only the commands that the erase
// left to do are needed, the unlock before the copies.
Status restart_unprotected(ReplyReader& reader) {
    reader = ReplyReader(reader.link());
    if (auto s = start_bootloader(reader); !s)
        return s;
    return send_command(reader, unlock_command());
}

// The compares cannot see the vector table behind the boot ROM: the part
// restarted into its application tells whether it took the image.
Status restart_application(serial::SerialLink& link) {
    if (auto s = serial::reset_to_application(link); !s)
        return s;
    auto stayed = bootloader_answers_on(link, START_CHECK_WAIT);
    if (!stayed)
        return std::move(stayed).take_error();
    if (*stayed)
        return fail(TEXT_LEFT_IN_BOOTLOADER);
    return {};
}

}  // namespace

Status send_command(ReplyReader& reader, std::string_view command) {
    auto code = command_code(reader, command);
    if (!code)
        return std::move(code).take_error();
    if (*code != 0)
        return refused(command, *code);
    return {};
}

Status send_data_block(ReplyReader& reader, std::string_view encoded) {
    if (auto s = reader.link().write_all(encoded); !s)
        return s;
    auto line = reader.read_line();
    if (!line)
        return std::move(line).take_error();
    if (*line != OK)
        return fail("bloc de données refusé: réponse " + quoted(*line));
    return {};
}

Status verify_unit(ReplyReader& reader, std::uint32_t unit_offset) {
    const std::uint32_t skipped = unit_offset == 0 ? BOOT_ROM_SHADOW_SIZE : 0;
    const std::uint32_t flash = unit_offset + skipped;
    const std::string command =
        compare_command(flash, RAM_BUFFER_FIRST + skipped, UNIT_SIZE - skipped);
    auto code = command_code(reader, command);
    if (!code)
        return std::move(code).take_error();
    if (*code == 0)
        return {};
    if (*code != COMPARE_ERROR)
        return refused(command, *code);
    auto line = reader.read_line();
    if (!line)
        return std::move(line).take_error();
    const std::string_view answer = trim_right(trim_left(*line));
    const auto offset = parse_return_code(answer);
    if (!offset || *offset < 0)
        return fail("réponse ISP non numérique: " + quoted(answer));
    return fail("vérification échouée : la mémoire flash diffère à l'adresse " +
                std::to_string(flash + static_cast<std::uint32_t>(*offset)) +
                " — relancez la programmation");
}

Status write_image(const serial::Connector& connector, const std::string& port,
                   const ProgressSink& progress, const CheckedImage& image) {
    // The link closes when it goes out of scope, on every path.
    auto link = serial::open_link(connector, port, serial::ISP_BAUD);
    if (!link)
        return std::move(link).take_error();

    ReplyReader reader(*link);
    if (auto s = start_bootloader(reader); !s)
        return s;
    if (auto s = erase_all(reader); !s)
        return s;

    // The unit at offset 0 carries the vector checksum: written last, so that
    // an interrupted job never leaves a part that boots a half-written image.
    const std::vector<FlashBlock>& list = image.blocks;
    const auto units = static_cast<unsigned>(list.size() / 2);
    bool restarted = false;
    for (unsigned k = 1; k <= units; ++k) {
        const FlashBlock& first = list[2 * (units - k)];
        const FlashBlock& second = list[2 * (units - k) + 1];
        auto written = write_unit(reader, first, second);
        if (written && *written == UnitWrite::RefusedByProtection && !restarted) {
            restarted = true;
            if (auto s = restart_unprotected(reader); !s)
                return s;
            written = write_unit(reader, first, second);
        }
        if (!written)
            return std::move(written).take_error();
        if (*written == UnitWrite::RefusedByProtection)
            return fail(TEXT_STILL_PROTECTED);
        // The protection word of a protected image is compared too: the
        // boot ROM reads it only as the part starts, so the protection
        // takes effect at the restart that ends the session.
        if (auto s = verify_unit(reader, first.offset); !s) {
            if (first.offset == 0)
                erase_vector_table(reader);
            return s;
        }
        if (progress)
            progress(k, units);
    }
    return restart_application(*link);
}

}  // namespace tovexa::firmware
