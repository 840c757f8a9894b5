/*
 * Builds the line that names the image a flash would write by its byte count and CRC-32, from text
 * already read or by reading the chosen file through read_firmware_file.
 */
#include "firmware/firmware_summary.h"

#include <zlib.h>

#include <cstdio>

#include "firmware/firmware_image.h"

namespace tovexa::firmware {
namespace {

std::string size_and_crc(std::string_view text) {
    char crc[9];
    // %08X zero-pads to eight hex digits, so nine chars hold them and the terminating NUL.
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(crc32_of(text)));
    return std::to_string(text.size()) + "\u00A0octets, CRC-32 " + crc;
}

}  // namespace

std::uint32_t crc32_of(std::string_view bytes) {
    // crc32_z with a null buffer returns zlib's initial value, and its size_t length takes the
    // whole text in one call.
    const uLong start = crc32_z(0L, Z_NULL, 0);
    return static_cast<std::uint32_t>(
        crc32_z(start, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string firmware_line(const ImageFile& file, std::string_view text) {
    if (!file)
        return "Firmware intégré : " + size_and_crc(text);
    return "Fichier choisi : " + *file + " — " + size_and_crc(text);
}

std::string firmware_line(const ImageFile& file) {
    if (!file)
        return firmware_line(file, firmware_image_text());
    const auto text = read_firmware_file(*file);
    // An unreadable file still gives a line, with the reason in place of the size and checksum.
    return text ? firmware_line(file, *text) : "Fichier choisi : " + *file + " — " + text.error();
}

}  // namespace tovexa::firmware
