/*
 * Checks crc32_of against the published CRC-32 check value and the empty input, then checks the
 * French line firmware_line builds for a chosen file, for a missing file (the read error text),
 * and for the built-in image when no path is given.
 */
#include "firmware/firmware_summary.h"

#include <gtest/gtest.h>

#include "firmware/firmware_image.h"
#include "firmware_files.h"

namespace tovexa::firmware {
namespace {

// The check value every CRC-32 implementation publishes for these digits.
TEST(FirmwareSummary, CrcIsTheStandardCrc32) {
    EXPECT_EQ(crc32_of("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32_of(""), 0u);
}

TEST(FirmwareSummary, NamesTheImageWithItsSizeAndCrc) {
    const testing::TempFile chosen("123456789");
    EXPECT_EQ(firmware_line(chosen.path()),
              "Fichier choisi : " + chosen.path() + " — 9\u00A0octets, CRC-32 CBF43926");
    EXPECT_EQ(firmware_line("/nonexistent/maker.hex"),
              "Fichier choisi : /nonexistent/maker.hex — lecture du firmware : No such file or "
              "directory");

    // Nine chars hold eight hex digits plus the terminator; %08X keeps leading zeros, as
    // firmware_line's CRC does.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", crc32_of(firmware_image_text()));
    EXPECT_EQ(firmware_line(std::nullopt),
              "Firmware intégré : " + std::to_string(firmware_image_text().size()) +
                  "\u00A0octets, CRC-32 " + crc);
}

}  // namespace
}  // namespace tovexa::firmware
