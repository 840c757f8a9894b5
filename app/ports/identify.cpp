/*
 * A USB port becomes a programmer candidate when one of its descriptor strings, folded to ASCII
 * lower or upper case as the key row says, contains that row's key. Ports that are not USB never
 * qualify. find_programmer_ports splits the candidates into those whose port name holds the
 * preferred key and the rest, keeping enumeration order within each group. describe_usb_ports
 * lists every USB port on one line for the message shown when nothing matched.
 */
#include "app/ports/identify.h"

#include "app/ports/port_text.h"

namespace tovexa::app {
namespace {

// Only A-Z and a-z change: accented letters stay as their bytes are.
std::string fold_ascii(std::string_view text, AsciiFold fold) {
    std::string out(text);
    for (char& c : out) {
        if (fold == AsciiFold::Lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (fold == AsciiFold::Upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

const std::optional<std::string>& field_of(const PortEntry& port, DescriptorField field) {
    switch (field) {
        case DescriptorField::Product:
            return port.product;
        case DescriptorField::Manufacturer:
            return port.manufacturer;
        case DescriptorField::SerialNumber:
            return port.serial_number;
    }
    // Reached only for a value outside the enum, in which case it falls back to the product field.
    return port.product;
}

bool has_preferred_name(const PortEntry& port) {
    return fold_ascii(port.port_name, AsciiFold::Lower).find(PREFERRED_NAME_KEY) !=
           std::string::npos;
}

}  // namespace

std::optional<IdentKey> matching_key(const PortEntry& port) {
    if (port.kind != PortKind::Usb)
        return std::nullopt;
    // Rows are tried in IDENT_KEYS order, and a field that is absent skips its row. For example,
    // product "Ravelle X" folds to "ravelle x" and matches the first row.
    for (const IdentKey& row : IDENT_KEYS) {
        const auto& value = field_of(port, row.field);
        if (value && fold_ascii(*value, row.fold).find(row.key) != std::string::npos)
            return row;
    }
    return std::nullopt;
}

std::vector<ProgrammerPort> find_programmer_ports(const std::vector<PortEntry>& ports) {
    std::vector<ProgrammerPort> preferred;
    std::vector<ProgrammerPort> others;
    for (const PortEntry& port : ports) {
        // This is a stable split: appending the others after the preferred group keeps enumeration
        // order within both groups.
        if (matching_key(port))
            (has_preferred_name(port) ? preferred : others).push_back(port);
    }
    preferred.insert(preferred.end(), others.begin(), others.end());
    return preferred;
}

std::optional<ProgrammerPort> find_programmer_port(const std::vector<PortEntry>& ports) {
    std::vector<ProgrammerPort> found = find_programmer_ports(ports);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::string describe_usb_ports(const std::vector<PortEntry>& ports) {
    std::string text;
    for (const PortEntry& port : ports) {
        if (port.kind != PortKind::Usb)
            continue;
        // The separator goes only between entries, so a single USB port gives no separator and no
        // USB port gives an empty string.
        if (!text.empty())
            text += " \u00B7 ";
        text += port.port_name + " [VID " + hex_id(port.vendor_id) + " PID " +
                hex_id(port.product_id) + " prod=" + optional_form(port.product) +
                " s\u00E9rie=" + optional_form(port.serial_number) + "]";
    }
    return text;
}

}  // namespace tovexa::app
