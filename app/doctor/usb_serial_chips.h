#pragma once
// The WCH chips a TOVEX is built on, with the Linux driver that serves them.
// packaging/linux/60-tovexa.rules lists the same ids.

#include <array>
#include <cstdint>

namespace tovexa::app::doctor {

inline constexpr std::uint16_t WCH_VENDOR_ID = 0x1A86;

struct UsbSerialChip {
    std::uint16_t product_id;
    const char* name;
    const char* module;  // Linux
};

inline constexpr std::array<UsbSerialChip, 3> WCH_SERIAL_CHIPS{{
    {0x7523, "CH340", "ch341"},
    {0x7522, "CH340K", "ch341"},
    {0x5523, "CH341", "ch341"},
}};

// The chip of a USB device, when it is one of the above.
inline const UsbSerialChip* wch_serial_chip(std::uint16_t vendor_id, std::uint16_t product_id) {
    if (vendor_id != WCH_VENDOR_ID)
        return nullptr;
    for (const UsbSerialChip& chip : WCH_SERIAL_CHIPS) {
        if (chip.product_id == product_id)
            return &chip;
    }
    return nullptr;
}

}  // namespace tovexa::app::doctor
