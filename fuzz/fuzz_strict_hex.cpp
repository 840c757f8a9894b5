// Any text through the strict HEX reader and the checks a chosen firmware
// file passes: nothing may crash, an accepted text gives a whole image, and
// a refused one says why in the reader's own words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "firmware/image_check.h"
#include "firmware/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovexa::firmware;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto image = parse_intel_hex_strictly(text);
    if (!image) {
        if (image.error().rfind("fichier Intel HEX refusé", 0) != 0)
            std::abort();
        return 0;
    }
    if (image->size() != FLASH_IMAGE_SIZE)
        std::abort();
    const auto checked = check_image(text);
    if (checked && (checked->blocks.empty() || checked->blocks.size() % 2 != 0))
        std::abort();
    return 0;
}
