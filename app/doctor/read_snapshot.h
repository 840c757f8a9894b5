#pragma once
// The only part of the doctor that looks at the machine (read_*.cpp).

#include <filesystem>
#include <vector>

#include "app/doctor/snapshot.h"

namespace tovexa::app::doctor {

// The machine as it is now, with the ports that list_ports gave: the Linux
// facts under "/", or the IOKit registry on macOS. Reading /proc may take a
// moment on a busy machine: call it off the UI thread.
SystemSnapshot read_system_snapshot(std::vector<PortEntry> ports);

// The Linux facts under `root` (sys/, proc/, etc/, dev/, usr/lib/, …) as
// `user` would meet them.
SystemSnapshot read_linux_snapshot(const std::filesystem::path& root, const User& user,
                                   std::vector<PortEntry> ports);

// The rule files of udev's folders under `root`, in udev's order.
std::vector<UdevRuleFile> read_udev_rule_files(const std::filesystem::path& root);

#ifdef __APPLE__
// The USB devices of IOKit's registry.
std::vector<UsbDevice> read_usb_registry();
#endif

}  // namespace tovexa::app::doctor
