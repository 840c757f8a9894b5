/*
 * Enumerates serial ports through libserialport and turns each sp_port into a PortEntry, copying
 * the USB IDs and descriptor strings. When the simulator variable is present, simulated TOVEX
 * entries are appended after the system ones. The library's port list is freed when system_ports
 * returns, so entries hold owned copies and never the library's pointers.
 */
#include "app/ports/list_ports.h"

#include <libserialport.h>

#include <cstdlib>
#include <memory>

#include "sim/simulated_port.h"

namespace tovexa::app {
namespace {

// As a unique_ptr deleter, this frees the list on every return path out of system_ports.
struct PortListDeleter {
    void operator()(sp_port** list) const { sp_free_port_list(list); }
};
using PortList = std::unique_ptr<sp_port*, PortListDeleter>;

std::optional<std::string> owned(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// libserialport has no PCI transport: built-in and PCI ports are both
// "native" there, and nothing tells them apart.
PortKind kind_of(sp_transport transport) {
    // The native transport and any value not named here give Unknown, so this mapping never yields
    // PortKind::Pci.
    switch (transport) {
        case SP_TRANSPORT_USB:
            return PortKind::Usb;
        case SP_TRANSPORT_BLUETOOTH:
            return PortKind::Bluetooth;
        case SP_TRANSPORT_NATIVE:
            break;
    }
    return PortKind::Unknown;
}

PortEntry entry_of(const sp_port* port) {
    PortEntry entry;
    entry.port_name = sp_get_port_name(port);
    entry.kind = kind_of(sp_get_port_transport(port));
    // A port that is not USB keeps zero IDs and empty descriptor fields.
    if (entry.kind != PortKind::Usb)
        return entry;
    int vendor = 0;
    int product = 0;
    // If the IDs cannot be read, both stay 0, but the descriptor strings are still fetched.
    if (sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
        entry.vendor_id = static_cast<std::uint16_t>(vendor);
        entry.product_id = static_cast<std::uint16_t>(product);
    }
    entry.serial_number = owned(sp_get_port_usb_serial(port));
    entry.manufacturer = owned(sp_get_port_usb_manufacturer(port));
    entry.product = owned(sp_get_port_usb_product(port));
    return entry;
}

Result<std::vector<PortEntry>> system_ports() {
    sp_port** raw = nullptr;
    // Callers treat a failure as no port at all, so its text is never shown.
    if (sp_list_ports(&raw) != SP_OK)
        return fail("énumération des ports série échouée");
    const PortList list(raw);
    std::vector<PortEntry> ports;
    // The library ends the array with a null pointer, which stops this loop.
    for (sp_port** port = list.get(); *port != nullptr; ++port)
        ports.push_back(entry_of(*port));
    return ports;
}

}  // namespace

PortEntry simulated_port_entry(std::size_t index) {
    PortEntry entry;
    entry.port_name = sim::simulated_port_name(index);
    entry.kind = PortKind::Usb;
    entry.vendor_id = sim::SIMULATED_VENDOR_ID;
    entry.product_id = sim::SIMULATED_PRODUCT_ID;
    entry.serial_number = sim::simulated_usb_serial(index);
    entry.manufacturer = sim::SIMULATED_MANUFACTURER;
    entry.product = sim::SIMULATED_PRODUCT;
    return entry;
}

Result<std::vector<PortEntry>> list_ports() {
    auto ports = system_ports();
    // Without the simulator variable, the system result is returned unchanged, including a
    // failure.
    if (std::getenv(sim::SIMULATOR_ENV) == nullptr)
        return ports;
    // The simulated board does not depend on the system's enumeration.
    std::vector<PortEntry> with_simulated =
        ports ? std::move(ports).value() : std::vector<PortEntry>{};
    // Indices 0 to count-1 each produce one entry. An enumeration failure here still yields the
    // simulated ports, on an otherwise empty list.
    const std::size_t count = sim::simulated_board_count(std::getenv(sim::SIMULATOR_BOARDS_ENV));
    for (std::size_t index = 0; index < count; ++index)
        with_simulated.push_back(simulated_port_entry(index));
    return with_simulated;
}

}  // namespace tovexa::app
