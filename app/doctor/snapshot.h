#pragma once
// What the doctor knows of the machine, read once by read_snapshot and then
// reasoned over by pure checks. Paths are those of the running system
// ("/dev/ttyUSB0"), whatever root they were read under.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/port_entry.h"
#include "serial/process_files.h"

namespace tovexa::app::doctor {

enum class Platform { Linux, MacOs };

// One interface of a USB device as sysfs shows it (Linux).
struct UsbInterface {
    std::optional<std::string> driver;   // "ch341"; "usbfs" when a program claimed it
    std::vector<std::string> tty_nodes;  // "/dev/ttyUSB0"
};

// One device on the USB bus: from sysfs on Linux, from the IOKit registry on
// macOS.
struct UsbDevice {
    std::string location;  // "1-1.2" (sysfs) or "0x14200000" (registry locationID)
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
    std::string usbfs_node;                // Linux: "/dev/bus/usb/001/005"
    std::vector<UsbInterface> interfaces;  // Linux only
};

// One entry of a POSIX access ACL, as the kernel stores it.
enum class AclTag : std::uint16_t {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
};
struct AclEntry {
    AclTag tag;
    std::uint16_t permissions;  // 4 read, 2 write, 1 execute
    std::uint32_t id;           // User and Group entries only
};

// What stands at a device node's path.
enum class NodeKind { Missing, CharacterDevice, RegularFile, Directory, DanglingLink, Other };

// A serial port's device node.
struct DeviceNode {
    std::string path;
    NodeKind kind = NodeKind::Missing;
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0;          // permission bits
    std::vector<AclEntry> acl;  // empty when the mode says it all
};

struct Group {
    std::string name;
    unsigned gid = 0;
    std::vector<std::string> members;  // as /etc/group lists them
};

struct User {
    unsigned uid = 0;
    std::string name;
    std::vector<unsigned> groups;  // this session's, the primary one included
};

// A kernel module a TOVEX may need (Linux).
struct KernelModule {
    std::string name;
    bool loaded = false;                      // built in, or loaded now
    bool builtin = false;                     // part of the kernel: never to load nor unload
    bool installed = false;                   // built in, or shipped for the running kernel
    std::vector<std::string> blacklisted_in;  // modprobe.d files that keep it from loading
};

// What udev finds when it opens a rule file: links followed.
enum class RuleFileKind {
    Rules,       // a file with something in it, which udev reads
    Empty,       // a file with nothing in it
    NoRules,     // a file of comments and blank lines only
    NullDevice,  // /dev/null
    Missing,     // a link that leads to no file
};

// One file of a folder that udev reads its rules from.
struct UdevRuleFile {
    std::string path;  // "/etc/udev/rules.d/60-tovexa.rules"
    RuleFileKind kind = RuleFileKind::Rules;
    std::optional<std::string> link_target;  // as the link names it, when the file is a link
    // The WCH chips' product ids that its rules match: brltty's rule takes
    // some CH34x for braille displays.
    std::vector<std::uint16_t> wch_product_ids;
};

struct SystemSnapshot {
    Platform platform = Platform::Linux;
    std::vector<PortEntry> ports;  // as list_ports gave them
    std::vector<UsbDevice> usb_devices;
    // Of the USB ports, of the ttys sysfs shows, and whatever /dev holds under
    // the names USB serial drivers give their ports.
    std::vector<DeviceNode> nodes;
    std::vector<serial::ProcessFiles> processes;
    // The options /proc is mounted with: "hidepid=invisible" hides other
    // users' processes from all but root and the group of "gid=…".
    std::vector<std::string> proc_mount_options;
    std::vector<Group> groups;
    User user;
    std::vector<KernelModule> modules;
    // Every rule file, folder by folder in the order udev reads them, each
    // folder's by name: of two files of one name, udev reads only the first.
    std::vector<UdevRuleFile> udev_rule_files;
};

}  // namespace tovexa::app::doctor
