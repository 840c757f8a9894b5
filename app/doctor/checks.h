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
// "CH340 (1A86:7523) en 1-1.2"
std::string chip_label(const UsbDevice& device, const UsbSerialChip& chip);
// The udev rules that udev reads: the first file of each name, when it holds
// rules rather than masks them.
std::vector<const UdevRuleFile*> rules_in_effect(const SystemSnapshot& snapshot);
std::string installed_rule(const SystemSnapshot& snapshot);  // empty when udev reads none
// Whether Tovexa's rule is read, and what to do when it is missing or masked.
Finding rule_finding(const SystemSnapshot& snapshot);

}  // namespace tovexa::app::doctor
