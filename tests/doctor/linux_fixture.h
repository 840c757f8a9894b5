#pragma once
// What the Linux doctor tests share: the accounts, the TOVEX's port entry,
// the usual device and the lines that most systems print.

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/doctor/read_snapshot.h"
#include "fake_tree.h"

namespace tovexa::app::doctor::testing {

inline const std::string RULE_ABSENT =
    "NOTE : Règle udev 60-tovexa.rules absente — copiez-la dans /etc/udev/rules.d/, puis sudo "
    "udevadm control --reload et sudo udevadm trigger (voir le README) : elle donne le port à "
    "l'utilisateur connecté et écarte ModemManager.";
inline const std::string NO_USB_PORT = "NOTE : Aucun TOVEX identifié : aucun port série USB.";
inline const std::string CH340 = "CH340 (1A86:7523) en 1-1.2 : ";
inline const std::string MODEM_MANAGER_UNCHECKED =
    "PROBLÈME : ModemManager tourne : il sonde chaque nouveau port série et peut envoyer des "
    "octets au bruiteur — installez la règle udev 60-tovexa.rules, qui lui fait ignorer le TOVEX "
    "(ENV{ID_MM_DEVICE_IGNORE}=\"1\").";

// The nodes the tree makes belong to the test's own user and group; the
// doctor's user is someone else, so that only the group or an ACL can let
// them in. /etc/group calls the node's group dialout.
enum class Account { InDialout, Outsider, JoinedButNotThisSession };

inline User user_for(Account account) {
    const unsigned own_group = ::getgid() + 1;
    User user{::getuid() + 1, "alice", {own_group}};
    if (account == Account::InDialout)
        user.groups.push_back(::getgid());
    return user;
}

inline std::string group_file(Account account) {
    const std::string member = account == Account::Outsider ? "" : "alice";
    return "dialout:x:" + std::to_string(::getgid()) + ":" + member +
           "\nalice:x:" + std::to_string(::getgid() + 1) + ":\n";
}

inline PortEntry tovex_on(const std::string& node) {
    return {node, PortKind::Usb, 0x1A86, 0x7523, std::nullopt, "wch.cn", "TOVEX Programmer"};
}

inline void plugged_in_with_ch341(const FakeTree& tree) {
    tree.usb_device("1-1.2", "1a86:7523", "ch341", "ttyUSB0");
    tree.node("/dev/ttyUSB0", 0660);
}

// The rule file the package installs, as it is shipped.
inline std::string shipped_rule() {
    std::ifstream file(UDEV_RULE_FILE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A system as a table row builds it, and what the doctor prints for it.
struct LinuxCase {
    const char* why;
    void (*build)(const FakeTree& tree);
    Account account;
    std::vector<PortEntry> ports;
    std::vector<std::string> expected;
};
inline void PrintTo(const LinuxCase& c, std::ostream* os) {
    *os << c.why;
}

// The doctor's lines for the case's system, with a root hub on the bus: not
// every device there is a TOVEX.
inline std::vector<std::string> diagnose_case(const LinuxCase& c) {
    FakeTree tree;
    if (tree.root().empty())
        return {"no temporary folder"};
    tree.write("/etc/group", group_file(c.account));
    tree.write("/sys/bus/usb/devices/usb1/idVendor", "1d6b\n");
    tree.write("/sys/bus/usb/devices/usb1/idProduct", "0002\n");
    c.build(tree);
    return lines_of(diagnose(read_linux_snapshot(tree.root(), user_for(c.account), c.ports)));
}

}  // namespace tovexa::app::doctor::testing
