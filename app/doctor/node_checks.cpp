#include <algorithm>

#include "app/doctor/checks.h"

namespace tovexa::app::doctor {
namespace {

constexpr unsigned READ_WRITE = 06;

bool in_groups(const User& user, unsigned gid) {
    return std::find(user.groups.begin(), user.groups.end(), gid) != user.groups.end();
}

// The kernel's rule for the owner, the ACL's named users and groups, and
// everyone else; the ACL's mask limits all but the owner.
bool may_read_write(const DeviceNode& node, const User& user) {
    const auto grants = [](unsigned permissions) {
        return (permissions & READ_WRITE) == READ_WRITE;
    };
    if (user.uid == 0)
        return true;
    if (user.uid == node.uid)
        return grants(node.mode >> 6);
    if (node.acl.empty())
        return grants(in_groups(user, node.gid) ? node.mode >> 3 : node.mode);
    unsigned mask = 07;
    for (const AclEntry& entry : node.acl) {
        if (entry.tag == AclTag::Mask)
            mask = entry.permissions;
    }
    for (const AclEntry& entry : node.acl) {
        if (entry.tag == AclTag::User && entry.id == user.uid)
            return grants(entry.permissions & mask);
    }
    bool group_matched = false;
    for (const AclEntry& entry : node.acl) {
        const bool group_obj = entry.tag == AclTag::GroupObj && in_groups(user, node.gid);
        const bool named = entry.tag == AclTag::Group && in_groups(user, entry.id);
        if (!group_obj && !named)
            continue;
        if (grants(entry.permissions & mask))
            return true;
        group_matched = true;
    }
    return !group_matched && grants(node.mode);
}

std::string access_problem(const SystemSnapshot& snapshot, const DeviceNode& node) {
    const std::string subject = "Droits sur " + node.path + " : ";
    const auto group = std::find_if(snapshot.groups.begin(), snapshot.groups.end(),
                                    [&](const Group& g) { return g.gid == node.gid; });
    const bool group_grants = ((node.mode >> 3) & READ_WRITE) == READ_WRITE;
    const bool root_group = group != snapshot.groups.end() && group->name == "root";
    // udev applies a rule when the device appears: a node made before the
    // rule was installed keeps its old owner until the TOVEX is plugged again.
    if (const std::string rule = installed_rule(snapshot); !rule.empty())
        return subject +
               (group != snapshot.groups.end() && !root_group && group_grants
                    ? "le port appartient encore au groupe " + group->name +
                          ", dont votre compte ne fait pas partie"
                    : std::string("votre compte ne peut pas encore lire et écrire ce port")) +
               " — la règle " + rule +
               " ne s'applique qu'à l'apparition du TOVEX : débranchez le TOVEX et rebranchez-le.";
    // Joining root's group would hand the account the whole machine.
    if (root_group)
        return subject + "le port est réservé à root — installez la règle udev " + RULE_FILE_NAME +
               " (voir le README), qui le donne à l'utilisateur connecté.";
    if (group == snapshot.groups.end() || !group_grants)
        return subject +
               "votre compte ne peut pas lire et écrire ce port — installez la règle udev " +
               RULE_FILE_NAME + " (voir le README).";
    const auto& members = group->members;
    if (std::find(members.begin(), members.end(), snapshot.user.name) != members.end())
        return subject + "votre compte est dans le groupe " + group->name +
               ", mais pas encore cette session — fermez la session et rouvrez-la.";
    return subject + "le port appartient au groupe " + group->name +
           ", dont votre compte ne fait pas partie — sudo usermod -aG " + group->name +
           " $USER, puis fermez la session et rouvrez-la (ou installez la règle udev " +
           RULE_FILE_NAME + ").";
}

// The nodes Tovexa would open: the identified TOVEX first, then those of the
// WCH chips, which identification may not have recognised.
std::vector<std::string> nodes_to_check(const SystemSnapshot& snapshot) {
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    };
    for (const PortEntry& port : identified_ports(snapshot.ports)) {
        if (!is_simulated(port))
            add(port.port_name);
    }
    for (const UsbDevice& device : snapshot.usb_devices) {
        if (wch_serial_chip(device.vendor_id, device.product_id) == nullptr)
            continue;
        for (const UsbInterface& interface : device.interfaces) {
            for (const std::string& tty : interface.tty_nodes)
                add(tty);
        }
    }
    return paths;
}

void check_node(const SystemSnapshot& snapshot, const std::string& path,
                std::vector<Finding>& out) {
    const auto node = std::find_if(snapshot.nodes.begin(), snapshot.nodes.end(),
                                   [&](const DeviceNode& n) { return n.path == path; });
    if (node == snapshot.nodes.end() || !node->exists) {
        out.push_back({Severity::Problem, path + " n'existe pas — débranchez le TOVEX et "
                                                 "rebranchez-le."});
        return;
    }
    if (may_read_write(*node, snapshot.user))
        out.push_back({Severity::Ok, "Droits sur " + path + " : lecture et écriture permises."});
    else
        out.push_back({Severity::Problem, access_problem(snapshot, *node)});
    const std::string holders = serial::describe_holders(snapshot.processes, path);
    const auto unchecked =
        std::count_if(snapshot.processes.begin(), snapshot.processes.end(),
                      [](const serial::ProcessFiles& p) { return !p.files_readable; });
    if (!holders.empty())
        out.push_back({Severity::Problem, path + " est déjà ouvert par " + holders +
                                              " — fermez ce programme : Tovexa a besoin du "
                                              "port pour lui seul."});
    else if (unchecked > 0)
        out.push_back({Severity::Notice, path +
                                             " : aucun programme visible ne l'a ouvert, mais les "
                                             "fichiers ouverts de " +
                                             std::to_string(unchecked) +
                                             " processus d'autres utilisateurs n'ont pas pu être "
                                             "vérifiés."});
    else
        out.push_back({Severity::Ok, path + " : aucun autre programme ne l'a ouvert."});
}

}  // namespace

void check_linux_nodes(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    for (const std::string& path : nodes_to_check(snapshot))
        check_node(snapshot, path, out);
}

}  // namespace tovexa::app::doctor
