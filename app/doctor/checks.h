#pragma once
// The checks that diagnose() runs, by platform; each appends its findings.

#include <string>
#include <vector>

#include "app/doctor/findings.h"
#include "app/doctor/usb_serial_chips.h"

namespace tovexa::app::doctor {

// Everywhere: the TOVEX ports that identification recognises.
void check_identification(const SystemSnapshot& snapshot, std::vector<Finding>& out);

void check_linux_usb_devices(const SystemSnapshot& snapshot, std::vector<Finding>& out);
void check_linux_nodes(const SystemSnapshot& snapshot, std::vector<Finding>& out);
void check_linux_services(const SystemSnapshot& snapshot, std::vector<Finding>& out);

void check_macos_usb_devices(const SystemSnapshot& snapshot, std::vector<Finding>& out);
void check_macos_drivers(const SystemSnapshot& snapshot, std::vector<Finding>& out);

// Shared by the checks.
inline std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}
std::vector<PortEntry> identified_ports(const std::vector<PortEntry>& ports);
bool is_simulated(const PortEntry& port);
// Whether a device's own strings are a TOVEX's, as identification would
// find them on its port: a device without a port is told apart too.
bool is_tovex_device(const UsbDevice& device);
// "fabricant wch.cn, produit USB2.0-Serial, sans numéro de série"
std::string descriptor_values(const std::optional<std::string>& manufacturer,
                              const std::optional<std::string>& product,
                              const std::optional<std::string>& serial_number);
// "CH340 (…) en 1-1.3 : un autre adaptateur que le TOVEX (…) — …": no remedy
// of the TOVEX's fits another adapter.
Finding other_adapter_finding(const UsbDevice& device, const UsbSerialChip& chip);
// With no TOVEX on the bus, the notice that says so: NOTHING_PLUGGED_IN, or
// ONLY_OTHER_ADAPTERS when `other_wch_chips`.
Finding absent_finding(bool other_wch_chips);

// Whether /proc keeps this user from seeing other users' processes
// (hidepid), so that what they hold open cannot be known.
bool others_hidden(const SystemSnapshot& snapshot);
inline constexpr const char* HIDDEN_PROCESSES =
    "/proc cache les processus des autres utilisateurs (hidepid)";
// "CH340 (1A86:7523) en 1-1.2"
std::string chip_label(const UsbDevice& device, const UsbSerialChip& chip);
// The udev rules that udev reads: the first file of each name, when it holds
// rules rather than masks them.
std::vector<const UdevRuleFile*> rules_in_effect(const SystemSnapshot& snapshot);
std::string installed_rule(const SystemSnapshot& snapshot);  // empty when udev reads none
// Whether Tovexa's rule is read, and what to do when it is missing or masked.
Finding rule_finding(const SystemSnapshot& snapshot);

}  // namespace tovexa::app::doctor
