/*
 * Builds the doctor's identification findings and the descriptor texts that other checks reuse.
 * check_identification filters the snapshot's ports through matching_key. With none, it emits a
 * Notice naming the USB ports seen, if any. With some, it emits one Ok line that counts devices
 * after discover_all merges twin nodes and names the port find_programmer_port picks, then one Ok
 * line per identified port with its values and the matched key. is_tovex_device applies the same
 * matching to a bare USB device by dressing it as a USB PortEntry.
 */
#include <algorithm>

#include "app/discovery.h"
#include "app/doctor/checks.h"
#include "app/ports/identify.h"
#include "app/ports/port_text.h"
#include "common/utf8.h"
#include "sim/simulated_port.h"

namespace tovexa::app::doctor {
namespace {

// SerialNumber falls out of the switch to the final return, so every enumerator yields a phrase.
const char* field_name(DescriptorField field) {
    switch (field) {
        case DescriptorField::Product:
            return "le produit";
        case DescriptorField::Manufacturer:
            return "le fabricant";
        case DescriptorField::SerialNumber:
            break;
    }
    return "le numéro de série";
}

// "fabricant wch.cn", or "sans fabricant" when the device gives none.
std::string descriptor(const char* label, const char* absent,
                       const std::optional<std::string>& value) {
    if (!value)
        return absent;
    // Device strings come from the system, so their control characters are escaped before they are
    // shown.
    return std::string(label) + " " + with_controls_escaped(*value);
}

// "VID 1A86 PID 7523, fabricant wch.cn, produit …, sans numéro de série"
std::string port_values(const PortEntry& port) {
    return "VID " + hex_id(port.vendor_id) + " PID " + hex_id(port.product_id) + ", " +
           descriptor_values(port.manufacturer, port.product, port.serial_number);
}

// What identification saw of a port, and the key that made it a TOVEX.
std::string identification_data(const PortEntry& port, const IdentKey& key) {
    std::string text = port.port_name + " : " + port_values(port) + " — « " + std::string(key.key) +
                       " » trouvé dans " + field_name(key.field);
    if (is_simulated(port))
        text += " (TOVEX simulé, TOVEXA_SIMULATOR)";
    return text + ".";
}

// The USB ports seen, each with the values of its strings.
std::string usb_ports_seen(const std::vector<PortEntry>& ports) {
    std::string text;
    for (const PortEntry& port : ports) {
        // Non-USB ports are skipped, so an empty result means no USB port at all; entries are
        // joined with " · ".
        if (port.kind == PortKind::Usb)
            text += (text.empty() ? "" : " · ") + port.port_name + " (" + port_values(port) + ")";
    }
    return text;
}

}  // namespace

std::string descriptor_values(const std::optional<std::string>& manufacturer,
                              const std::optional<std::string>& product,
                              const std::optional<std::string>& serial_number) {
    return descriptor("fabricant", "sans fabricant", manufacturer) + ", " +
           descriptor("produit", "sans produit", product) + ", " +
           descriptor("série", "sans numéro de série", serial_number);
}

bool is_tovex_device(const UsbDevice& device) {
    // No port name is given: a device found on the bus has none.
    const PortEntry as_port{{},
                            PortKind::Usb,
                            device.vendor_id,
                            device.product_id,
                            device.serial_number,
                            device.manufacturer,
                            device.product};
    return matching_key(as_port).has_value();
}

Finding other_adapter_finding(const UsbDevice& device, const UsbSerialChip& chip) {
    return {Severity::Ok,
            chip_label(device, chip) + " : un autre adaptateur que le TOVEX (" +
                descriptor_values(device.manufacturer, device.product, device.serial_number) +
                ") — Tovexa le laisse de côté."};
}

Finding absent_finding(bool other_wch_chips) {
    // A Notice, not a Problem: nothing is wrong until a TOVEX is plugged in.
    return {Severity::Notice, other_wch_chips ? ONLY_OTHER_ADAPTERS : NOTHING_PLUGGED_IN};
}

// Keeps the input order and every port with a matching key, twin nodes included.
std::vector<PortEntry> identified_ports(const std::vector<PortEntry>& ports) {
    std::vector<PortEntry> found;
    std::copy_if(ports.begin(), ports.end(), std::back_inserter(found),
                 [](const PortEntry& port) { return matching_key(port).has_value(); });
    return found;
}

// Simulated ports are told apart by their name alone.
bool is_simulated(const PortEntry& port) {
    return sim::is_simulated_port_name(port.port_name);
}

void check_identification(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    const std::vector<PortEntry> found = identified_ports(snapshot.ports);
    if (found.empty()) {
        const std::string seen = usb_ports_seen(snapshot.ports);
        // With no USB port at all, the short notice is enough; there is nothing to list.
        if (seen.empty()) {
            out.push_back({Severity::Notice, "Aucun TOVEX identifié : aucun port série USB."});
            return;
        }
        // Ports there are, but no TOVEX among them: nothing on the machine
        // keeps it from working; it has to be plugged in.
        out.push_back({Severity::Notice,
                       "Aucun TOVEX identifié parmi les ports USB : " + seen +
                           " — aucune de leurs chaînes USB ne contient « ravelle » ni « tove » "
                           "(produit, fabricant) ni « TOVEX » (numéro de série) : ce sont "
                           "d'autres adaptateurs ; branchez le TOVEX."});
        return;
    }
    // A device that two drivers serve (macOS) is one TOVEX behind two ports.
    const std::size_t devices = discover_all(snapshot.ports).size();
    // The port named is the one find_programmer_port prefers among all the snapshot's entries.
    out.push_back({Severity::Ok, "TOVEX identifié(s) : " + std::to_string(devices) +
                                     " — Tovexa utilisera " +
                                     find_programmer_port(snapshot.ports)->port_name + "."});
    // Each identified node gets its own line, so a device behind two nodes is listed twice while
    // counted once above.
    for (const PortEntry& port : found)
        out.push_back({Severity::Ok, identification_data(port, *matching_key(port))});
}

}  // namespace tovexa::app::doctor
