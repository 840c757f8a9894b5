#include "firmware/image_check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "firmware/intel_hex.h"

namespace tovexa::firmware {
namespace {

std::uint32_t word_at(const FlashImage& image, std::size_t offset) {
    return std::uint32_t{image[offset]} | std::uint32_t{image[offset + 1]} << 8 |
           std::uint32_t{image[offset + 2]} << 16 | std::uint32_t{image[offset + 3]} << 24;
}

}  // namespace

Result<CheckedImage> check_image(std::string_view hex_text) {
    // Strictly: a damaged or misaddressed record must not be flashed as
    // blank bytes, nor its data quietly laid elsewhere.
    auto parsed = parse_intel_hex_strictly(hex_text);
    if (!parsed)
        return std::move(parsed).take_error();
    FlashImage image = std::move(*parsed);
    // Judged before the vector checksum is filled in: that word alone would
    // make a text without any data look like a unit to write.
    const auto last_data =
        std::find_if(image.rbegin(), image.rend(), [](std::uint8_t b) { return b != ERASED_BYTE; });
    if (last_data == image.rend())
        return fail(TEXT_NO_BLOCK);
    const auto last_address = static_cast<std::size_t>(image.rend() - last_data) - 1;
    if (last_address >= WRITABLE_FLASH_SIZE) {
        return fail(
            "ce firmware ne tient pas dans les secteurs 0 à 7 (32 Kio) : il a des données "
            "jusqu'à l'adresse " +
            std::to_string(last_address) + " — programmation refusée");
    }
    const std::uint32_t crp = word_at(image, CRP_WORD_OFFSET);
    if (crp == CRP3 || crp == NO_ISP)
        return fail(TEXT_LOCKS_ISP_OUT);
    // The boot ROM starts the part from the vector table at address 0: its
    // stack pointer, word-aligned in the RAM, then its reset handler, Thumb
    // code in the flash (odd). Without them the board would fault at its
    // first instruction or only ever start in its bootloader, and the flash
    // would have looked a success.
    const std::uint32_t stack = word_at(image, 0);
    const std::uint32_t reset = word_at(image, 4);
    const bool stack_in_ram = stack > RAM_START && stack <= RAM_END && stack % 4 == 0;
    if (!stack_in_ram || reset % 2 == 0 || reset >= WRITABLE_FLASH_SIZE) {
        char words[64];
        std::snprintf(words, sizeof words, "pile 0x%08X, démarrage 0x%08X", stack, reset);
        return fail(std::string("ce firmware ne commence pas par la table des vecteurs du "
                                "microcontrôleur (") +
                    words +
                    " à l'adresse 0) : la carte ne démarrerait pas — programmation refusée");
    }

    fill_vector_checksum(image);
    return CheckedImage{flash_blocks_of(image), crp == CRP1 || crp == CRP2};
}

}  // namespace tovexa::firmware
