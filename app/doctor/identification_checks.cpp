#include <algorithm>

#include "app/discovery.h"
#include "app/doctor/checks.h"
#include "app/ports/identify.h"
#include "app/ports/port_text.h"
#include "common/utf8.h"
#include "sim/simulated_port.h"

namespace tovexa::app::doctor {
namespace {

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
    return std::string(label) + " " + with_controls_escaped(*value);
}

// What identification saw of a port, and the key that made it a TOVEX.
std::string identification_data(const PortEntry& port, const IdentKey& key) {
    std::string text = port.port_name + " : VID " + hex_id(port.vendor_id) + " PID " +
                       hex_id(port.product_id) + ", " +
                       descriptor("fabricant", "sans fabricant", port.manufacturer) + ", " +
                       descriptor("produit", "sans produit", port.product) + ", " +
                       descriptor("série", "sans numéro de série", port.serial_number) +
                       " — « " + std::string(key.key) + " » trouvé dans " + field_name(key.field);
    if (is_simulated(port))
        text += " (TOVEX simulé, TOVEXA_SIMULATOR)";
    return text + ".";
}

}  // namespace

std::vector<PortEntry> identified_ports(const std::vector<PortEntry>& ports) {
    std::vector<PortEntry> found;
    std::copy_if(ports.begin(), ports.end(), std::back_inserter(found),
                 [](const PortEntry& port) { return matching_key(port).has_value(); });
    return found;
}

bool is_simulated(const PortEntry& port) {
    return sim::is_simulated_port_name(port.port_name);
}

void check_identification(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    const std::vector<PortEntry> found = identified_ports(snapshot.ports);
    if (found.empty()) {
        const std::string seen = describe_usb_ports(snapshot.ports);
        if (seen.empty()) {
            out.push_back({Severity::Notice, "Aucun TOVEX identifié : aucun port série USB."});
            return;
        }
        out.push_back({Severity::Problem,
                       "Aucun TOVEX identifié parmi les ports USB : " + seen +
                           " — aucune de leurs chaînes USB ne contient « ravelle » ni « tove » "
                           "(produit, fabricant) ni « TOVEX » (numéro de série)."});
        return;
    }
    // A device that two drivers serve (macOS) is one TOVEX behind two ports.
    const std::size_t devices = discover_all(snapshot.ports).size();
    out.push_back({Severity::Ok, "TOVEX identifié(s) : " + std::to_string(devices) +
                                     " — Tovexa utilisera " +
                                     find_programmer_port(snapshot.ports)->port_name + "."});
    for (const PortEntry& port : found)
        out.push_back({Severity::Ok, identification_data(port, *matching_key(port))});
}

}  // namespace tovexa::app::doctor
