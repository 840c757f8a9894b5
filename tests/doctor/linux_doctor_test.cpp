// The doctor on small Linux systems built in a temporary folder: what it
// reads there and what it concludes.

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "app/doctor/read_snapshot.h"
#include "app/doctor/usb_serial_chips.h"
#include "linux_fixture.h"

namespace tovexa::app::doctor::testing {
namespace {

// As brltty ships them: a comment naming the device, then a match on its ids.
const char* const BRLTTY_RULES =
    "# Device: 1A86:7523\n"
    "# Baum [NLS eReader Zoomax (20 cells)]\n"
    "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
    "GOTO=\"brltty_usb_run\"\n";
// The opening shared by the no-driver brltty finding; the case appends the rule's path and the
// advice, as its expected line shows.
const std::string BRLTTY_LEFT =
    "aucun pilote : brltty, le service des afficheurs braille, l'a sans doute pris puis relâché "
    "en s'arrêtant : sa règle udev ";

// A CH340 at 1-1.2 with no driver bound and no serial node, under a kernel whose release,
// 6.1.0-test, names the module folders that the no-driver cases write.
void no_driver(const FakeTree& tree) {
    tree.usb_device("1-1.2", "1a86:7523", "", "");
    tree.write("/proc/sys/kernel/osrelease", "6.1.0-test\n");
}

// Runs once per LinuxCase below; PrintTo in the fixture shows each case by its why text.
class LinuxDoctor : public ::testing::TestWithParam<LinuxCase> {};

TEST_P(LinuxDoctor, FindsWhatKeepsTheTovexFromWorking) {
    // diagnose_case builds a fresh tree for each case, so no case sees another's files. On
    // failure, the case's why text is printed after the mismatch.
    EXPECT_TRUE(shows(diagnose_case(GetParam()), GetParam().expected)) << GetParam().why;
}

// Test names come from each row's position in the list, case0 for the first row, so inserting a
// row renames every row after it.
INSTANTIATE_TEST_SUITE_P(
    Systems, LinuxDoctor,
    ::testing::Values(
        LinuxCase{"nothing plugged in",
                  [](const FakeTree&) {},
                  Account::InDialout,
                  {},
                  {"NOTE : Aucun TOVEX branché : aucune puce WCH CH34x sur le bus USB — branchez "
                   "le TOVEX sur un port USB de l'ordinateur.",
                   NO_USB_PORT, "OK : ModemManager ne tourne pas.", RULE_ABSENT}},
        LinuxCase{"a CH340 bound to ch341, free to use",
                  plugged_in_with_ch341,
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : " + CH340 + "pilote ch341, port /dev/ttyUSB0.",
                   "OK : TOVEX identifié(s) : 1 — Tovexa utilisera /dev/ttyUSB0.",
                   "OK : /dev/ttyUSB0 : VID 1A86 PID 7523, fabricant wch.cn, produit TOVEX "
                   "Programmer, sans numéro de série — « tove » trouvé dans le produit.",
                   "OK : Droits sur /dev/ttyUSB0 : lecture et écriture permises.",
                   "OK : /dev/ttyUSB0 : aucun autre programme ne l'a ouvert.", RULE_ABSENT}},
        LinuxCase{"claimed by brltty, whose udev rule took the CH340 for a braille display",
                  [](const FakeTree& tree) {
                      // usbfs as the driver stands for a program holding the raw USB device.
                      // brltty holds /dev/bus/usb/001/005, which uses the bus 1 and device 5
                      // numbers that usb_device writes; this is what ties the process to this
                      // CH340.
                      tree.usb_device("1-1.2", "1a86:7523", "usbfs", "");
                      tree.process(812, "brltty", {"/dev/bus/usb/001/005"});
                      // The expected line names this rule file, so the doctor must find it at this
                      // path.
                      tree.write("/usr/lib/udev/rules.d/85-brltty.rules", BRLTTY_RULES);
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "brltty, le service des afficheurs braille, s'en est emparé à la place du "
                       "pilote ch341 — désinstallez-le (sudo apt remove brltty) ou désactivez sa "
                       "règle udev /usr/lib/udev/rules.d/85-brltty.rules, puis rebranchez le "
                       "TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"claimed through usbfs by another program, which is named",
                  [](const FakeTree& tree) {
                      tree.usb_device("1-1.2", "1a86:7523", "usbfs", "");
                      // The device file sits at fd 4, behind /dev/null at fd 3, so the holder is
                      // found by scanning every descriptor. A name other than brltty gets the
                      // generic advice, with its pid.
                      tree.process(977, "ch341prog", {"/dev/null", "/dev/bus/usb/001/005"});
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "ch341prog (pid 977) s'en sert directement, à la place du pilote ch341 — "
                       "fermez ce programme, puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver: the running kernel has no ch341 module",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      // modules.dep lists only ftdi_sio, so the running kernel has no ch341 module
                      // at all.
                      tree.write("/lib/modules/6.1.0-test/modules.dep",
                                 "kernel/drivers/usb/serial/ftdi_sio.ko.xz: "
                                 "kernel/drivers/usb/serial/usbserial.ko.xz\n");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "aucun pilote : le module ch341 manque au noyau — installez les modules "
                       "supplémentaires du noyau (sur Ubuntu : sudo apt install "
                       "linux-modules-extra-$(uname -r)), puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver: ch341 is there but blacklisted",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      tree.write("/lib/modules/6.1.0-test/modules.dep",
                                 "kernel/drivers/usb/serial/ch341.ko.xz: "
                                 "kernel/drivers/usb/serial/usbserial.ko.xz\n");
                      // The commented-out line must not count, and other.conf's ch3410 must not
                      // match ch341 by prefix; the finding names only no-ch341.conf.
                      tree.write("/etc/modprobe.d/no-ch341.conf",
                                 "# blacklist ch341 in a comment does not count\n"
                                 "blacklist ch341\n");
                      tree.write("/etc/modprobe.d/other.conf", "blacklist ch3410\n");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "aucun pilote : le module ch341 est mis en liste noire dans "
                       "/etc/modprobe.d/no-ch341.conf — retirez-y la ligne « blacklist ch341 » et "
                       "lancez sudo modprobe ch341, puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver: ch341 built into the kernel but not bound",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      // Here modules.builtin sits under /usr/lib/modules, while the next case puts
                      // it under /lib/modules, so both places are read.
                      tree.write("/usr/lib/modules/6.1.0-test/modules.builtin",
                                 "kernel/drivers/usb/serial/ch341.ko\n");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "le pilote ch341, intégré au noyau, ne s'est pas lié au TOVEX — débranchez "
                       "le TOVEX, attendez deux secondes et rebranchez-le.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver: ch341 built in, and blacklisted to no effect",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      tree.write("/lib/modules/6.1.0-test/modules.builtin",
                                 "kernel/drivers/usb/serial/ch341.ko\n");
                      // The blacklist does not change the outcome for a built-in driver: the
                      // expected line is the same as in the case before and does not mention the
                      // blacklist.
                      tree.write("/etc/modprobe.d/no-ch341.conf", "blacklist ch341\n");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "le pilote ch341, intégré au noyau, ne s'est pas lié au TOVEX — débranchez "
                       "le TOVEX, attendez deux secondes et rebranchez-le.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver and no brltty running, but brltty's rule names the CH340",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      // ch341 appears as a module and is not blacklisted, so brltty's rule
                      // matching 1a86/7523 is what explains the missing driver, even though no
                      // brltty process runs.
                      tree.write("/lib/modules/6.1.0-test/modules.dep",
                                 "kernel/drivers/usb/serial/ch341.ko.xz:\n");
                      tree.write("/usr/lib/udev/rules.d/85-brltty.rules", BRLTTY_RULES);
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 + BRLTTY_LEFT +
                       "/usr/lib/udev/rules.d/85-brltty.rules reconnaît ce CH340 — "
                       "désinstallez brltty (sudo apt remove brltty) ou désactivez cette règle, "
                       "puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"no driver, brltty's rule there but naming other devices only",
                  [](const FakeTree& tree) {
                      no_driver(tree);
                      tree.write("/lib/modules/6.1.0-test/modules.dep",
                                 "kernel/drivers/usb/serial/ch341.ko.xz:\n");
                      // The comment names 1A86:7523 but the match names 0403/6001. Only the
                      // ENV{PRODUCT} match counts, so the finding falls back to an unloaded
                      // module.
                      tree.write("/usr/lib/udev/rules.d/85-brltty.rules",
                                 "# Device: 1A86:7523\n"
                                 "ENV{PRODUCT}==\"0403/6001/*\", GOTO=\"brltty_usb_run\"\n");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "aucun pilote : le module ch341 n'est pas chargé — sudo modprobe ch341, "
                       "puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}},
        LinuxCase{"a node of the dialout group, which the user is not in",
                  plugged_in_with_ch341,
                  Account::Outsider,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : Droits sur /dev/ttyUSB0 : le port appartient au groupe dialout, "
                   "dont votre compte ne fait pas partie — sudo usermod -aG dialout $USER, puis "
                   "fermez la session et rouvrez-la (ou installez la règle udev "
                   "60-tovexa.rules).",
                   RULE_ABSENT}},
        LinuxCase{"the rule installed, but the node came before it: replugging applies it",
                  [](const FakeTree& tree) {
                      // Compared with the outsider case above, only the rule differs. It is
                      // installed but applies only to nodes that appear after it, so the advice is
                      // to replug rather than to join dialout, and RULE_ABSENT drops out of the
                      // expected lines.
                      plugged_in_with_ch341(tree);
                      tree.write("/etc/udev/rules.d/60-tovexa.rules", shipped_rule());
                  },
                  Account::Outsider,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : Droits sur /dev/ttyUSB0 : le port appartient encore au groupe "
                   "dialout, dont votre compte ne fait pas partie — la règle "
                   "/etc/udev/rules.d/60-tovexa.rules ne s'applique qu'à l'apparition du TOVEX : "
                   "débranchez le TOVEX et rebranchez-le."}},
        LinuxCase{"a rule masked by a link to /dev/null is not installed",
                  [](const FakeTree& tree) {
                      // The rule file in /usr/lib is masked by the /etc link to /dev/null, so it
                      // counts as not installed. ModemManager is reported as unchecked, and the
                      // masking note replaces RULE_ABSENT, which, being a NOTE, would make shows
                      // fail if it were printed.
                      plugged_in_with_ch341(tree);
                      tree.process(600, "ModemManager", {});
                      tree.write("/usr/lib/udev/rules.d/60-tovexa.rules", shipped_rule());
                      tree.link("/etc/udev/rules.d/60-tovexa.rules", "/dev/null");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {MODEM_MANAGER_UNCHECKED,
                   "NOTE : Règle udev /usr/lib/udev/rules.d/60-tovexa.rules masquée par "
                   "/etc/udev/rules.d/60-tovexa.rules, un lien vers /dev/null : udev ne lit pas "
                   "la règle — supprimez /etc/udev/rules.d/60-tovexa.rules (sudo rm "
                   "/etc/udev/rules.d/60-tovexa.rules), puis sudo udevadm control --reload et "
                   "sudo udevadm trigger (voir le README)."}},
        LinuxCase{"processes whose open files cannot be read are not cleared",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // minicom holds only a pseudo-terminal, so it must not be taken for the
                      // TOVEX's holder.
                      tree.process(4242, "minicom", {"/dev/pts/3"});
                      // Another user's process: its descriptors cannot be listed.
                      tree.write("/proc/4300/comm", "screen\n");
                      // fd is made a plain file, unlike the folder that process makes, so listing
                      // it fails. The note counts this one unreadable process instead of declaring
                      // the port free.
                      tree.write("/proc/4300/fd", "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"NOTE : /dev/ttyUSB0 : aucun programme visible ne l'a ouvert, mais les fichiers "
                   "ouverts de 1 processus d'autres utilisateurs n'ont pas pu être vérifiés.",
                   RULE_ABSENT}},
        LinuxCase{"a holder's name with control characters is printed escaped",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      tree.process(4242, "mini\x1b[2Jcom", {"/dev/ttyUSB0"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 est déjà ouvert par mini\\u{1b}[2Jcom (pid 4242) — "
                   "fermez ce programme : Tovexa a besoin du port pour lui seul.",
                   RULE_ABSENT}},
        LinuxCase{"joined dialout, but this session started before",
                  plugged_in_with_ch341,
                  Account::JoinedButNotThisSession,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : Droits sur /dev/ttyUSB0 : votre compte est dans le groupe dialout, "
                   "mais pas encore cette session — fermez la session et rouvrez-la.",
                   RULE_ABSENT}},
        LinuxCase{"a node that a terminal program holds open",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // minicom holds the port at fd 4, after a pseudo-terminal at fd 3. The read
                      // and write rights still show as OK, and they are listed here to pin their
                      // place before the holder problem.
                      tree.process(4242, "minicom", {"/dev/pts/3", "/dev/ttyUSB0"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : Droits sur /dev/ttyUSB0 : lecture et écriture permises.",
                   "PROBLÈME : /dev/ttyUSB0 est déjà ouvert par minicom (pid 4242) — fermez ce "
                   "programme : Tovexa a besoin du port pour lui seul.",
                   RULE_ABSENT}},
        LinuxCase{"ModemManager running, with nothing to keep it off the TOVEX",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // A running process named ModemManager, with the rule absent, gives both the
                      // ModemManager problem and the RULE_ABSENT note.
                      tree.process(600, "ModemManager", {});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {MODEM_MANAGER_UNCHECKED, RULE_ABSENT}},
        LinuxCase{"the rule installed, which also keeps ModemManager away",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      tree.process(600, "ModemManager", {});
                      // With the rule in /etc, ModemManager becomes an OK line, and RULE_ABSENT
                      // gives way to the installed-rule line.
                      tree.write("/etc/udev/rules.d/60-tovexa.rules", shipped_rule());
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : ModemManager tourne, mais la règle /etc/udev/rules.d/60-tovexa.rules lui "
                   "fait ignorer le TOVEX.",
                   "OK : Règle udev installée : /etc/udev/rules.d/60-tovexa.rules."}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The rule's uaccess tag has logind give the logged-in user an ACL entry on
// the node; the doctor must then not send them to the dialout group.
TEST(LinuxDoctorAcl, AnAclEntryForTheUserGivesAccessOutsideTheGroup) {
    FakeTree tree;
    // A failed mkdtemp leaves root empty, and writes would then land in paths relative to the
    // current folder.
    ASSERT_FALSE(tree.root().empty());
    // As an outsider, the user is not in dialout, the node's group, so only the ACL entry can
    // grant access.
    tree.write("/etc/group", group_file(Account::Outsider));
    plugged_in_with_ch341(tree);
    const User user = user_for(Account::Outsider);
    // user::rw-, user:alice:rw-, group::rw-, mask::rw-, other::---
    const std::uint32_t none = 0xFFFFFFFF;
    // user.uid fills the named-user entry, so the ACL grants access to the doctor's user itself,
    // whose uid user_for sets one above the test's own.
    const std::uint32_t words[] = {2,    0x00060001, none, 0x00060002, user.uid, 0x00060004,
                                   none, 0x00060010, none, 0x00000020, none};
    const std::string node = (tree.root() / "dev/ttyUSB0").string();
    // The words go straight into the system.posix_acl_access attribute; where the file system
    // refuses it, the test is skipped rather than failed.
    if (::setxattr(node.c_str(), "system.posix_acl_access", words, sizeof words, 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);

    // The snapshot is read through tree.root(), so the ACL set on the real file is what the doctor
    // sees.
    const auto lines =
        lines_of(diagnose(read_linux_snapshot(tree.root(), user, {tovex_on("/dev/ttyUSB0")})));
    // The OK rights line must appear instead of a dialout problem.
    EXPECT_TRUE(shows(
        lines, {"OK : Droits sur /dev/ttyUSB0 : lecture et écriture permises.", RULE_ABSENT}));
}

// Joining the group root would hand the account the whole machine: a node
// that only root's group may use is the udev rule's business.
TEST(LinuxDoctorRootGroup, NeverSuggestsJoiningRoot) {
    // Both creating the node under root's group and the chown below need root, so other runs skip
    // this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a node of the group root needs root to make";
    FakeTree tree;
    ASSERT_FALSE(tree.root().empty());
    // There is no dialout group here; the only groups are root and alice, so the node's group
    // resolves to root.
    tree.write("/etc/group", "root:x:0:\nalice:x:1000:\n");
    plugged_in_with_ch341(tree);
    // The node then belongs to root:root with mode 0660, so it is reachable only through the root
    // group, which the account lacks.
    ASSERT_EQ(::chown((tree.root() / "dev/ttyUSB0").c_str(), 0, 0), 0);
    // Uid 1000, with only group 1000, is outside root's group.
    const User alice{1000, "alice", {1000}};

    const auto lines =
        lines_of(diagnose(read_linux_snapshot(tree.root(), alice, {tovex_on("/dev/ttyUSB0")})));
    // The advice points to the rule and never to joining the root group.
    EXPECT_TRUE(shows(lines, {"PROBLÈME : Droits sur /dev/ttyUSB0 : le port est réservé à root — "
                              "installez la règle udev 60-tovexa.rules (voir le README), qui le "
                              "donne à l'utilisateur connecté.",
                              RULE_ABSENT}));
}

// The rule shipped for Linux covers exactly the chips that the doctor knows,
// each with both of its settings.
TEST(UdevRule, GivesEveryTovexChipToTheUserAndKeepsModemManagerOff) {
    // UDEV_RULE_FILE gives the path of the rule file as shipped, the same file that shipped_rule
    // reads.
    std::ifstream file(UDEV_RULE_FILE);
    ASSERT_TRUE(file) << UDEV_RULE_FILE;
    std::set<std::string> rules;
    // Blank and # lines are skipped, and the set ignores order and repeated lines, so only the
    // text of the rule lines is compared.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && !line.starts_with("#"))
            rules.insert(line);
    }
    std::set<std::string> expected;
    for (const UsbSerialChip& chip : WCH_SERIAL_CHIPS) {
        char product[5];
        // %04x writes four lowercase hex digits, plus the terminator that fills product[5]. A
        // product_id of 0x7523 gives "7523", which matches the lowercase 1a86 vendor.
        std::snprintf(product, sizeof product, "%04x", chip.product_id);
        expected.insert(std::string("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", "
                                    "ATTRS{idProduct}==\"") +
                        product + "\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
    }
    // Set equality fails both when a chip is missing from the file and when a rule line matches no
    // chip in WCH_SERIAL_CHIPS.
    EXPECT_EQ(rules, expected);
}

}  // namespace
}  // namespace tovexa::app::doctor::testing
