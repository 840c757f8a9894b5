/*
 * Reads a Linux system into a SystemSnapshot from files under a root directory, so the real system
 * at "/" and a prepared directory tree are read the same way. read_linux_snapshot reads USB
 * devices and their interfaces from sysfs first, because read_nodes needs their tty names. It then
 * reads device nodes, processes, the /proc mount options, the group database, the kernel modules
 * of the recognised chips and the udev rule files. A file that is missing or unreadable leaves its
 * fields empty or unset instead of failing. read_system_snapshot calls this reader with the
 * effective user on Linux, and builds a reduced snapshot on macOS.
 */
#include "app/doctor/read_snapshot.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/doctor/read_files.h"
#include "app/doctor/usb_serial_chips.h"

namespace tovexa::app::doctor {
namespace {

namespace fs = std::filesystem;

// Where the module settings of the administrator and of packages live, the
// administrator's first.
constexpr std::array<const char*, 4> MODPROBE_DIRS = {"etc/modprobe.d", "run/modprobe.d",
                                                      "usr/lib/modprobe.d", "lib/modprobe.d"};

std::optional<std::string> first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // nullopt when the file cannot be opened or is empty; the line never includes its newline.
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

template <typename Number>
std::optional<Number> number_in(const fs::path& file, int base) {
    const std::optional<std::string> line = first_line(file);
    Number value{};
    // Only the error code is checked, so text after a leading number is ignored. For example, "ff"
    // in base 16 parses, while "" fails, and so does "10000" in base 16 for a 16-bit type, since
    // it is out of range.
    if (!line ||
        std::from_chars(line->data(), line->data() + line->size(), value, base).ec != std::errc{})
        return std::nullopt;
    return value;
}

// usb-serial drivers put ttyUSB0/ in the interface, cdc-acm puts tty/ttyACM0/.
UsbInterface read_interface(const fs::path& dir) {
    UsbInterface interface;
    std::error_code error;
    // With no driver link, the interface keeps no driver.
    const fs::path driver = fs::read_symlink(dir / "driver", error);
    if (!error)
        interface.driver = driver.filename().string();
    for (const std::string& name : names_in(dir)) {
        // A tty/ subdirectory holds the node names, and an entry whose name starts with tty is
        // itself one; for example, ttyUSB0 gives /dev/ttyUSB0.
        if (name == "tty") {
            for (const std::string& tty : names_in(dir / name))
                interface.tty_nodes.push_back("/dev/" + tty);
        } else if (name.starts_with("tty")) {
            interface.tty_nodes.push_back("/dev/" + name);
        }
    }
    return interface;
}

std::vector<UsbDevice> read_usb_devices(const fs::path& root) {
    const fs::path bus = root / "sys/bus/usb/devices";
    const std::vector<std::string> names = names_in(bus);
    std::vector<UsbDevice> devices;
    for (const std::string& name : names) {
        const fs::path dir = bus / name;
        const auto vendor = number_in<std::uint16_t>(dir / "idVendor", 16);
        const auto product = number_in<std::uint16_t>(dir / "idProduct", 16);
        // Interface entries such as 1-2:1.0 contain a colon and are skipped, as is any entry
        // without both readable ids.
        if (name.find(':') != std::string::npos || !vendor || !product)
            continue;
        UsbDevice device;
        device.location = name;
        device.vendor_id = *vendor;
        device.product_id = *product;
        device.manufacturer = first_line(dir / "manufacturer");
        device.product = first_line(dir / "product");
        device.serial_number = first_line(dir / "serial");
        const auto busnum = number_in<unsigned>(dir / "busnum", 10);
        const auto devnum = number_in<unsigned>(dir / "devnum", 10);
        if (busnum && devnum) {
            char node[40];
            // %03u pads to three digits, so bus 1, device 5 gives /dev/bus/usb/001/005; 40 bytes
            // hold the path even with both numbers at their largest.
            std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", *busnum, *devnum);
            device.usbfs_node = node;
        }
        for (const std::string& other : names) {
            // Interfaces are the entries named after the device plus a colon. For example, 1-2:1.0
            // belongs to 1-2, and the colon keeps it from matching device 1-2.3.
            if (other.starts_with(name + ":"))
                device.interfaces.push_back(read_interface(bus / other));
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

// The kernel's xattr form: a version word (2), then 8-byte entries of tag,
// permissions and id, little-endian.
std::vector<AclEntry> read_acl(const fs::path& file) {
    std::vector<AclEntry> acl;
#ifdef __linux__
    // Room for the header and 64 entries; if the ACL does not fit, getxattr fails with -1, which
    // is read as no ACL.
    std::array<unsigned char, 4 + 8 * 64> bytes{};
    const ssize_t size =
        ::getxattr(file.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
    // Reads `count` bytes from `at` as little-endian; for example, the bytes 02 00 00 00 give 2.
    const auto little = [&](std::size_t at, int count) {
        std::uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | bytes[at + i];
        return value;
    };
    // Fewer than 4 bytes, including the -1 of a failed call, or a version word other than 2 gives
    // an empty ACL.
    if (size < 4 || little(0, 4) != 2)
        return acl;
    // Only whole 8-byte entries are read; a trailing partial entry is ignored.
    for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8) {
        acl.push_back({static_cast<AclTag>(little(at, 2)),
                       static_cast<std::uint16_t>(little(at + 2, 2)), little(at + 4, 4)});
    }
#else
    (void)file;
#endif
    return acl;
}

NodeKind kind_of(mode_t mode) {
    if (S_ISCHR(mode))
        return NodeKind::CharacterDevice;
    if (S_ISREG(mode))
        return NodeKind::RegularFile;
    if (S_ISDIR(mode))
        return NodeKind::Directory;
    return NodeKind::Other;
}

DeviceNode read_node(const fs::path& root, const std::string& path) {
    DeviceNode node;
    node.path = path;
    struct stat facts {};
    // stat follows links, so a link to a device reports the device's owner and mode.
    if (::stat(under(root, path).c_str(), &facts) != 0) {
        // A link that leads nowhere still takes the name from the node.
        if (::lstat(under(root, path).c_str(), &facts) == 0)
            node.kind = NodeKind::DanglingLink;
        return node;
    }
    node.kind = kind_of(facts.st_mode);
    node.uid = facts.st_uid;
    node.gid = facts.st_gid;
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits.
    node.mode = facts.st_mode & 07777;
    node.acl = read_acl(under(root, path));
    return node;
}

// "ttyUSB0": a name that a USB serial driver gives its ports, which a
// command run while nothing was plugged in may have taken for a file.
bool usb_serial_node_name(const std::string& name) {
    for (const std::string_view prefix : {"ttyUSB", "ttyACM", "ttyCH341USB"}) {
        // The name must be a prefix followed by at least one digit and nothing else; for example,
        // ttyUSB12 matches, while ttyUSB and ttyUSBx do not.
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isdigit(c); }))
            return true;
    }
    return false;
}

// The USB ports' nodes, those of ttys that sysfs shows but the port list
// may have missed, and what /dev holds under a USB serial port's name.
std::vector<DeviceNode> read_nodes(const fs::path& root, const std::vector<PortEntry>& ports,
                                   const std::vector<UsbDevice>& devices) {
    // Paths are kept in the order first seen, without repeats: the port list's USB ports, then the
    // sysfs ttys, then the /dev entries with a USB serial name.
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    };
    for (const PortEntry& port : ports) {
        if (port.kind == PortKind::Usb)
            add(port.port_name);
    }
    for (const UsbDevice& device : devices) {
        for (const UsbInterface& interface : device.interfaces)
            std::for_each(interface.tty_nodes.begin(), interface.tty_nodes.end(), add);
    }
    for (const std::string& name : names_in(root / "dev")) {
        if (usb_serial_node_name(name))
            add("/dev/" + name);
    }
    std::vector<DeviceNode> nodes;
    for (const std::string& path : paths)
        nodes.push_back(read_node(root, path));
    return nodes;
}

// The options of the last mount on /proc, the one that hides the others.
std::vector<std::string> read_proc_mount_options(const fs::path& root) {
    std::ifstream mounts(root / "proc/mounts");
    std::vector<std::string> options;
    // Each proc mount on /proc replaces the options kept so far, so the last one in the file wins;
    // with none listed, the result is empty.
    for (std::string line; std::getline(mounts, line);) {
        std::stringstream fields(line);
        std::string source;
        std::string target;
        std::string type;
        std::string listed;
        // A line with fewer than four fields is skipped.
        if (!(fields >> source >> target >> type >> listed) || target != "/proc" || type != "proc")
            continue;
        options.clear();
        std::stringstream split(listed);
        for (std::string option; std::getline(split, option, ',');)
            options.push_back(option);
    }
    return options;
}

std::vector<Group> read_groups(const fs::path& root) {
    std::vector<Group> groups;
    std::ifstream database(root / "etc/group");
    std::string line;
    while (std::getline(database, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ':');)
            fields.push_back(field);
        unsigned gid = 0;
        // Lines with fewer than three colon-separated fields, or with a gid that does not parse,
        // are skipped. An empty member field yields no members.
        if (fields.size() < 3 ||
            std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), gid).ec !=
                std::errc{})
            continue;
        Group group{fields[0], gid, {}};
        if (fields.size() > 3) {
            std::stringstream members(fields[3]);
            for (std::string member; std::getline(members, member, ',');)
                group.members.push_back(member);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// A line "path/to/name.ko…:" of modules.dep, or "path/to/name.ko" of modules.builtin.
bool lists_module(const fs::path& file, const std::string& name) {
    std::ifstream list(file);
    std::string line;
    while (std::getline(list, line)) {
        // Everything before the first colon; a line without a colon is taken whole.
        const std::string path = line.substr(0, line.find(':'));
        // Any file name that begins with name.ko matches, so a compressed module such as
        // name.ko.zst is found too.
        if (fs::path(path).filename().string().starts_with(name + ".ko"))
            return true;
    }
    return false;
}

// `blacklist name` keeps udev from loading the module when the device appears.
std::vector<std::string> blacklisting_files(const fs::path& root, const std::string& name) {
    std::vector<std::string> files;
    // Every .conf file of every directory is read, in MODPROBE_DIRS order and then file-name
    // order, so one module can be reported from several files.
    for (const char* dir : MODPROBE_DIRS) {
        for (const std::string& file : names_in(root / dir)) {
            if (!file.ends_with(".conf"))
                continue;
            std::ifstream settings(root / dir / file);
            std::string keyword;
            std::string module;
            for (std::string line; std::getline(settings, line);) {
                std::stringstream words(line);
                // Only the first two words of a line count, and each file is listed once, at its
                // first matching line.
                if (words >> keyword >> module && keyword == "blacklist" && module == name) {
                    files.push_back(system_file(dir, file));
                    break;
                }
            }
        }
    }
    return files;
}

std::vector<KernelModule> read_modules(const fs::path& root) {
    // osrelease names the running kernel's module directory; when it cannot be read, the builtin
    // and modules.dep lookups are skipped.
    const std::optional<std::string> release = first_line(root / "proc/sys/kernel/osrelease");
    std::error_code error;
    fs::path modules_dir = root / "lib/modules" / release.value_or("");
    // Falls back to usr/lib/modules when lib/modules has no directory for that release.
    if (!fs::exists(modules_dir, error))
        modules_dir = root / "usr/lib/modules" / release.value_or("");
    std::vector<KernelModule> modules;
    // Several chips may share one module, and each module is read only once.
    for (const UsbSerialChip& chip : WCH_SERIAL_CHIPS) {
        const std::string name = chip.module;
        if (std::any_of(modules.begin(), modules.end(),
                        [&](const KernelModule& m) { return m.name == name; }))
            continue;
        KernelModule module;
        module.name = name;
        module.builtin = release && lists_module(modules_dir / "modules.builtin", name);
        // A builtin module counts as loaded; any other module counts as loaded when a directory
        // for it exists under sys/module.
        module.loaded = module.builtin || fs::exists(root / "sys/module" / name, error);
        // A loaded module counts as installed; otherwise modules.dep must list it.
        module.installed =
            module.loaded || (release && lists_module(modules_dir / "modules.dep", name));
        module.blacklisted_in = blacklisting_files(root, name);
        modules.push_back(std::move(module));
    }
    return modules;
}

#ifndef __APPLE__
// Effective ids: those the kernel checks when the port is opened.
User current_user() {
    User user;
    user.uid = ::geteuid();
    // 16384 bytes hold the passwd strings; if the lookup fails or finds no entry, the name stays
    // empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        user.name = found->pw_name;
    // getgroups(0, nullptr) returns the count. The second call may return fewer, and a negative
    // result leaves no supplementary groups.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        groups.resize(static_cast<std::size_t>(std::max(got, 0)));
        user.groups.assign(groups.begin(), groups.end());
    }
    // The effective gid is always added; in_groups only tests for presence, so a duplicate changes
    // nothing.
    user.groups.push_back(::getegid());
    return user;
}
#endif

}  // namespace

// Takes the user as a parameter, so a prepared root can be read with any user.
SystemSnapshot read_linux_snapshot(const fs::path& root, const User& user,
                                   std::vector<PortEntry> ports) {
    SystemSnapshot snapshot;
    snapshot.platform = Platform::Linux;
    snapshot.usb_devices = read_usb_devices(root);
    // Must run before `ports` is moved into the snapshot on the next line.
    snapshot.nodes = read_nodes(root, ports, snapshot.usb_devices);
    snapshot.ports = std::move(ports);
    snapshot.processes = serial::read_processes(root / "proc");
    snapshot.proc_mount_options = read_proc_mount_options(root);
    snapshot.groups = read_groups(root);
    snapshot.user = user;
    snapshot.modules = read_modules(root);
    snapshot.udev_rule_files = read_udev_rule_files(root);
    return snapshot;
}

SystemSnapshot read_system_snapshot(std::vector<PortEntry> ports) {
#ifdef __APPLE__
    // On macOS only the platform, the ports and the USB devices are filled in; every other field
    // keeps its default.
    SystemSnapshot snapshot;
    snapshot.platform = Platform::MacOs;
    snapshot.ports = std::move(ports);
    snapshot.usb_devices = read_usb_registry();
    return snapshot;
#else
    return read_linux_snapshot("/", current_user(), std::move(ports));
#endif
}

}  // namespace tovexa::app::doctor
