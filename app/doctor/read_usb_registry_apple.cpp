/*
 * Lists the USB devices of the IOKit registry by matching every IOUSBHostDevice service, walking
 * the matches once through an iterator, and reading each one's ids, location and three name
 * strings. Each property comes back as a Core Foundation object that the caller owns. So every
 * read hands it to a CfReleaser, which releases it on whichever return the read takes.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>

#include <cstdio>

#include "app/doctor/read_snapshot.h"

namespace tovexa::app::doctor {
namespace {

// Releases a Core Foundation object on every path.
struct CfReleaser {
    CFTypeRef object;
    // A null object, which a failed create or an absent property leaves, is skipped rather than
    // released.
    ~CfReleaser() {
        if (object != nullptr)
            CFRelease(object);
    }
};

CFTypeRef property(io_service_t service, const char* key) {
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    const CfReleaser name_owner{name};
    // Returns a reference the caller owns, or null when the entry has no such key; the key string
    // is released on return by its owner.
    return IORegistryEntryCreateCFProperty(service, name, kCFAllocatorDefault, 0);
}

std::optional<std::string> text_property(io_service_t service, const char* key) {
    CFTypeRef value = property(service, key);
    const CfReleaser owner{value};
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        return std::nullopt;
    // A value whose UTF-8 form with its terminator passes 512 bytes makes the copy fail, so it
    // yields nothing rather than a cut string.
    char text[512];
    if (!CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text,
                            kCFStringEncodingUTF8))
        return std::nullopt;
    return std::string(text);
}

std::optional<std::uint32_t> number_property(io_service_t service, const char* key) {
    CFTypeRef value = property(service, key);
    const CfReleaser owner{value};
    std::int64_t number = 0;
    if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

}  // namespace

std::vector<UsbDevice> read_usb_registry() {
    std::vector<UsbDevice> devices;
    io_iterator_t iterator = 0;
    // MACH_PORT_NULL is the default main port under both of its names; the
    // matching dictionary is consumed by the call.
    if (IOServiceGetMatchingServices(MACH_PORT_NULL, IOServiceMatching("IOUSBHostDevice"),
                                     &iterator) != KERN_SUCCESS)
        return devices;
    while (io_service_t service = IOIteratorNext(iterator)) {
        UsbDevice device;
        device.vendor_id =
            static_cast<std::uint16_t>(number_property(service, "idVendor").value_or(0));
        device.product_id =
            static_cast<std::uint16_t>(number_property(service, "idProduct").value_or(0));
        if (const auto location = number_property(service, "locationID")) {
            char text[16];
            // A locationID of 0x14200000 gives "0x14200000"; 16 bytes hold the prefix, eight
            // digits and the terminator.
            std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(*location));
            device.location = text;
        }
        device.serial_number = text_property(service, "USB Serial Number");
        device.manufacturer = text_property(service, "USB Vendor Name");
        device.product = text_property(service, "USB Product Name");
        IOObjectRelease(service);
        devices.push_back(std::move(device));
    }
    IOObjectRelease(iterator);
    return devices;
}

}  // namespace tovexa::app::doctor
