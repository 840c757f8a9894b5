/*
 * Decides whether the current user can open each TOVEX device node on Linux, and whether another
 * program holds it. check_linux_nodes takes the paths from nodes_to_check and runs check_node on
 * each: existence, kind, permissions through may_read_write, then holders. It then reports any
 * other non-device file that stands under a USB serial port's name. When access is denied,
 * access_problem picks a remedy from the node's group, the user's listed membership and whether
 * the udev rule is installed. others_hidden reads the /proc mount options to tell whether other
 * users' processes are invisible, which turns several findings into Notices.
 */
#include <algorithm>
#include <charconv>
#include <optional>

#include "app/doctor/checks.h"

namespace tovexa::app::doctor {
namespace {

// Octal 6 is the read bit 4 plus the write bit 2 of one permission triplet; both bits must be set.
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
    // uid 0 is granted access without any look at the mode or the ACL.
    if (user.uid == 0)
        return true;
    // The owner is judged by the owner triplet alone, with no ACL mask. For example, mode 0660 >>
    // 6 gives 06, which allows reading and writing.
    if (user.uid == node.uid)
        return grants(node.mode >> 6);
    // Without an ACL, members of the node's group get the group triplet and everyone else gets the
    // other triplet. For example, mode 0660 gives a non-member 0, which is denied.
    if (node.acl.empty())
        return grants(in_groups(user, node.gid) ? node.mode >> 3 : node.mode);
    // Stays 07 when the ACL has no mask entry, so the entries then apply unmasked.
    unsigned mask = 07;
    for (const AclEntry& entry : node.acl) {
        if (entry.tag == AclTag::Mask)
            mask = entry.permissions;
    }
    // A named-user entry decides alone, even where a group entry would grant more.
    for (const AclEntry& entry : node.acl) {
        if (entry.tag == AclTag::User && entry.id == user.uid)
            return grants(entry.permissions & mask);
    }
    // Any group-owner or named-group entry that grants read and write after masking is enough. If
    // some of these entries matched but none granted, the mode's other triplet is never consulted.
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
    // Only a user who matched no group entry falls back to the other triplet; for example, mode
    // 0666 grants it.
    return !group_matched && grants(node.mode);
}

// Builds the text for a node the user cannot open. `member` comes from the group database's member
// list, not from the session's groups, so the two can disagree.
std::string access_problem(const SystemSnapshot& snapshot, const DeviceNode& node) {
    const std::string subject = "Droits sur " + node.path + " : ";
    const auto group = std::find_if(snapshot.groups.begin(), snapshot.groups.end(),
                                    [&](const Group& g) { return g.gid == node.gid; });
    // Whether the group triplet grants read and write. For example, 0660 >> 3 is 066, and 066 & 06
    // is 06, so it does.
    const bool group_grants = ((node.mode >> 3) & READ_WRITE) == READ_WRITE;
    const bool root_group = group != snapshot.groups.end() && group->name == "root";
    const bool member =
        group != snapshot.groups.end() && std::find(group->members.begin(), group->members.end(),
                                                    snapshot.user.name) != group->members.end();
    // udev applies a rule when the device appears: a node made before the
    // rule was installed keeps its old owner until the TOVEX is plugged again.
    // A member of the node's group has the other way in too.
    if (const std::string rule = installed_rule(snapshot); !rule.empty()) {
        // With the rule installed, a listed member of a granting, non-root group is told that the
        // session lacks the group, and is also offered a replug.
        if (member && group_grants && !root_group)
            return subject + "votre compte est dans le groupe " + group->name +
                   ", mais pas encore cette session — fermez la session et rouvrez-la, ou "
                   "débranchez le TOVEX et rebranchez-le : la règle " +
                   rule + " ne s'applique qu'à son apparition.";
        // Otherwise the group is named only when it is known, is not root's and grants access;
        // either way, the remedy is to replug.
        return subject +
               (group != snapshot.groups.end() && !root_group && group_grants
                    ? "le port appartient encore au groupe " + group->name +
                          ", dont votre compte ne fait pas partie"
                    : std::string("votre compte ne peut pas encore lire et écrire ce port")) +
               " — la règle " + rule +
               " ne s'applique qu'à l'apparition du TOVEX : débranchez le TOVEX et rebranchez-le.";
    }
    // Joining root's group would hand the account the whole machine.
    if (root_group)
        return subject + "le port est réservé à root — installez la règle udev " + RULE_FILE_NAME +
               " (voir le README), qui le donne à l'utilisateur connecté.";
    // An unknown group, or one that does not grant read and write, cannot help, so the rule is the
    // only remedy offered.
    if (group == snapshot.groups.end() || !group_grants)
        return subject +
               "votre compte ne peut pas lire et écrire ce port — installez la règle udev " +
               RULE_FILE_NAME + " (voir le README).";
    // The user is listed in a granting group that may_read_write did not find in the session's
    // groups, so logging in again is the remedy.
    if (member)
        return subject + "votre compte est dans le groupe " + group->name +
               ", mais pas encore cette session — fermez la session et rouvrez-la.";
    return subject + "le port appartient au groupe " + group->name +
           ", dont votre compte ne fait pas partie — sudo usermod -aG " + group->name +
           " $USER, puis fermez la session et rouvrez-la (ou installez la règle udev " +
           RULE_FILE_NAME + ").";
}

// The nodes Tovexa would open: the identified TOVEX first, then those of the
// TOVEX that the port list may have missed. Other adapters' are none of its
// business.
std::vector<std::string> nodes_to_check(const SystemSnapshot& snapshot) {
    // `add` keeps the order in which paths are first seen and drops repeats, so a tty found both
    // in the port list and in sysfs is checked once.
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    };
    for (const PortEntry& port : identified_ports(snapshot.ports)) {
        // Simulated ports are skipped.
        if (!is_simulated(port))
            add(port.port_name);
    }
    for (const UsbDevice& device : snapshot.usb_devices) {
        // sysfs ttys are taken only from devices that carry a recognised chip and are a TOVEX.
        if (wch_serial_chip(device.vendor_id, device.product_id) == nullptr ||
            !is_tovex_device(device))
            continue;
        for (const UsbInterface& interface : device.interfaces) {
            for (const std::string& tty : interface.tty_nodes)
                add(tty);
        }
    }
    return paths;
}

// "/dev/ttyUSB0 n'est pas un port série mais un fichier ordinaire, …", and
// how to remove it.
std::string not_a_port(const DeviceNode& node, const std::string& consequence) {
    // The defaults cover any kind not named below; only a directory needs a recursive removal.
    std::string what = "un fichier spécial";
    std::string removal = "sudo rm ";
    if (node.kind == NodeKind::RegularFile)
        what =
            "un fichier ordinaire, laissé sans doute par une commande qui y écrivait quand "
            "rien n'y était branché";
    else if (node.kind == NodeKind::DanglingLink)
        what = "un lien qui ne mène à aucun fichier";
    else if (node.kind == NodeKind::Directory) {
        what = "un dossier";
        removal = "sudo rm -r ";
    }
    // `consequence` goes right after the description and before the remedy; check_node passes an
    // empty one.
    return node.path + " n'est pas un port série mais " + what + consequence + " — supprimez-le (" +
           removal + node.path + ")";
}

void check_holders(const SystemSnapshot& snapshot, const std::string& path,
                   std::vector<Finding>& out) {
    const std::string holders = serial::describe_holders(snapshot.processes, path);
    // Processes whose open files could not be read are counted, so that an empty `holders` can be
    // qualified.
    const auto unchecked =
        std::count_if(snapshot.processes.begin(), snapshot.processes.end(),
                      [](const serial::ProcessFiles& p) { return !p.files_readable; });
    // The order matters: a holder found comes first, then hidden processes, then unreadable ones.
    // The Ok finding needs no holder, nothing hidden and every process's files read.
    if (!holders.empty())
        out.push_back({Severity::Problem, path + " est déjà ouvert par " + holders +
                                              " — fermez ce programme : Tovexa a besoin du "
                                              "port pour lui seul."});
    else if (others_hidden(snapshot))
        out.push_back({Severity::Notice, path + " : aucun de vos programmes ne l'a ouvert, mais " +
                                             HIDDEN_PROCESSES +
                                             " : ceux-là n'ont pas pu être vérifiés."});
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

void check_node(const SystemSnapshot& snapshot, const std::string& path,
                std::vector<Finding>& out) {
    const auto node = std::find_if(snapshot.nodes.begin(), snapshot.nodes.end(),
                                   [&](const DeviceNode& n) { return n.path == path; });
    // A path absent from snapshot.nodes is treated like a missing node, and nothing more is
    // checked for it.
    if (node == snapshot.nodes.end() || node->kind == NodeKind::Missing) {
        out.push_back({Severity::Problem, path + " n'existe pas — débranchez le TOVEX et "
                                                 "rebranchez-le."});
        return;
    }
    // The kernel makes no node where a file already stands.
    if (node->kind != NodeKind::CharacterDevice) {
        out.push_back({Severity::Problem,
                       not_a_port(*node, "") + ", puis débranchez le TOVEX et rebranchez-le."});
        return;
    }
    // The holders are checked afterwards whether access was granted or not.
    if (may_read_write(*node, snapshot.user))
        out.push_back({Severity::Ok, "Droits sur " + path + " : lecture et écriture permises."});
    else
        out.push_back({Severity::Problem, access_problem(snapshot, *node)});
    check_holders(snapshot, path, out);
}

}  // namespace

bool others_hidden(const SystemSnapshot& snapshot) {
    // uid 0 is never counted as having processes hidden from it.
    if (snapshot.user.uid == 0)
        return false;
    bool hiding = false;
    std::optional<unsigned> trusted_group;
    // Options are read in order, so a later hidepid= or gid= overrides an earlier one. For
    // example, hidepid=2 hides, while hidepid=0 and hidepid=off do not.
    for (const std::string& option : snapshot.proc_mount_options) {
        if (option.starts_with("hidepid=")) {
            // 8 is the length of "hidepid=".
            const std::string value = option.substr(8);
            hiding = value != "0" && value != "off";
        } else if (option.starts_with("gid=")) {
            unsigned gid = 0;
            const char* end = option.data() + option.size();
            // The gid counts only when everything after "gid=" parses as a number; for example,
            // gid=27 counts and gid=27x does not.
            if (std::from_chars(option.data() + 4, end, gid).ptr == end)
                trusted_group = gid;
        }
    }
    // Hiding applies only to users outside the mount's gid group.
    return hiding && !(trusted_group && in_groups(snapshot.user, *trusted_group));
}

void check_linux_nodes(const SystemSnapshot& snapshot, std::vector<Finding>& out) {
    // Kept so that the loop below can skip the paths already checked.
    const std::vector<std::string> checked = nodes_to_check(snapshot);
    for (const std::string& path : checked)
        check_node(snapshot, path, out);
    // A file left under a port's name keeps the next adapter given that name
    // from having a node.
    for (const DeviceNode& node : snapshot.nodes) {
        // Every node read that is neither missing nor a character device, and was not checked
        // above, becomes a Notice rather than a Problem.
        if (node.kind != NodeKind::Missing && node.kind != NodeKind::CharacterDevice &&
            std::find(checked.begin(), checked.end(), node.path) == checked.end())
            out.push_back(
                {Severity::Notice,
                 not_a_port(node, " : l'adaptateur qui recevra ce nom n'aura pas de port") + "."});
    }
}

}  // namespace tovexa::app::doctor
