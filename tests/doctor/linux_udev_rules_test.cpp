// Which udev rules take effect: udev reads /etc/udev/rules.d, then
// /run/udev/rules.d, then the packages' folders, and a file of one name in an
// earlier folder stands for every later file of that name, whatever it holds.

#include <gtest/gtest.h>

#include "linux_fixture.h"

namespace tovexa::app::doctor::testing {
namespace {

// The three places of the rule, from the lowest to the highest in udev's precedence.
const std::string PACKAGE_RULE = "/usr/lib/udev/rules.d/60-tovexa.rules";
const std::string ETC_RULE = "/etc/udev/rules.d/60-tovexa.rules";
const std::string RUN_RULE = "/run/udev/rules.d/60-tovexa.rules";

// The package's rule hidden behind `mask`, which is `what`.
std::string masked_by(const std::string& mask, const std::string& what) {
    // Every mask note names the masked package rule, the mask and what it is, then the removal,
    // reload and trigger; `what` is the French text quoted in the note.
    return "NOTE : Règle udev " + PACKAGE_RULE + " masquée par " + mask + ", " + what +
           " : udev ne lit pas la règle — supprimez " + mask + " (sudo rm " + mask +
           "), puis sudo udevadm control --reload et sudo udevadm trigger (voir le README).";
}

void with_package_rule(const FakeTree& tree) {
    // A working TOVEX, with the rule only in the package folder.
    plugged_in_with_ch341(tree);
    tree.write(PACKAGE_RULE, shipped_rule());
}

class UdevRules : public ::testing::TestWithParam<LinuxCase> {};

TEST_P(UdevRules, AreThoseUdevReads) {
    // Each case names the single rule file udev would read, or the mask standing in its way.
    EXPECT_TRUE(shows(diagnose_case(GetParam()), GetParam().expected)) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, UdevRules,
    ::testing::Values(
        LinuxCase{"the package's rule, alone, is installed",
                  with_package_rule,
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : Règle udev installée : " + PACKAGE_RULE + "."}},
        LinuxCase{"a copy in /run is read, ahead of the package's",
                  [](const FakeTree& tree) {
                      // A copy in /run takes the place of the package's, so the OK line quotes
                      // RUN_RULE.
                      with_package_rule(tree);
                      tree.write(RUN_RULE, shipped_rule());
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : Règle udev installée : " + RUN_RULE + "."}},
        LinuxCase{"an empty file in /etc masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // A file of zero bytes is reported as "un fichier vide".
                      tree.write(ETC_RULE, "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un fichier vide")}},
        LinuxCase{"an absolute link to /dev/null in /etc masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // An absolute link to /dev/null.
                      tree.link(ETC_RULE, "/dev/null");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un lien vers /dev/null")}},
        LinuxCase{"a relative link to /dev/null in /etc masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // Relative to /etc/udev/rules.d, three levels up reach the root, so this
                      // link also leads to /dev/null.
                      tree.link(ETC_RULE, "../../../dev/null");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un lien vers /dev/null")}},
        LinuxCase{"a dangling link in /etc masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // The target of a dangling link is quoted exactly as written, with the fact
                      // that it leads nowhere.
                      tree.link(ETC_RULE, "/home/alice/60-tovexa.rules");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE,
                             "un lien vers /home/alice/60-tovexa.rules, qui ne mène à aucun "
                             "fichier")}},
        LinuxCase{"a link's target is printed with its control characters escaped",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      tree.link(ETC_RULE, "/home/alice/a\n\x1b[2Jb");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE,
                             "un lien vers /home/alice/a\\u{a}\\u{1b}[2Jb, qui ne mène à aucun "
                             "fichier")}},
        // udev reads such a file, finds no rule in it, and reads no other
        // file of its name: the usual way to turn a rule off.
        LinuxCase{"a file of comments and blank lines in /etc masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // Comments, a blank line, a line of spaces and a tab-led comment: "sans
                      // règle", which is told apart from an empty file.
                      tree.write(ETC_RULE, "# turned off\n\n   \n\t# here too\n");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un fichier sans règle")}},
        LinuxCase{"a file of one line feed in /run masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // One line feed is not zero bytes, so it reads as "sans règle" rather than
                      // "vide".
                      tree.write(RUN_RULE, "\n");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(RUN_RULE, "un fichier sans règle")}},
        LinuxCase{"a link to a file of comments masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      tree.write("/etc/udev/off.rules.txt", "# nothing\n");
                      // Through a relative link to a comments-only file, the note gives both the
                      // link's target and what is found there.
                      tree.link(ETC_RULE, "../off.rules.txt");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un lien vers ../off.rules.txt, un fichier sans règle")}},
        LinuxCase{"a rule after a comment is read",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // A rule line after comments and blank lines makes the file a rule, so it is
                      // reported as installed.
                      tree.write(ETC_RULE, "# mine\n\n" + shipped_rule());
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : Règle udev installée : " + ETC_RULE + "."}},
        LinuxCase{"an empty file in /run masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // Masks exactly as an empty file in /etc would.
                      tree.write(RUN_RULE, "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(RUN_RULE, "un fichier vide")}},
        LinuxCase{"a link in /etc to an empty file masks it",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      tree.write("/etc/udev/empty", "");
                      // An empty file reached through a link: the note names the link and says
                      // that its target is empty.
                      tree.link(ETC_RULE, "../empty");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {masked_by(ETC_RULE, "un lien vers ../empty, un fichier vide")}},
        LinuxCase{"a mask in /etc wins over a copy in /run",
                  [](const FakeTree& tree) {
                      // No package rule here: the note names the /run copy as masked, the next
                      // file of that name in udev's order.
                      plugged_in_with_ch341(tree);
                      tree.write(RUN_RULE, shipped_rule());
                      tree.write(ETC_RULE, "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"NOTE : Règle udev " + RUN_RULE + " masquée par " + ETC_RULE +
                   ", un fichier vide : udev ne lit pas la règle — supprimez " + ETC_RULE +
                   " (sudo rm " + ETC_RULE +
                   "), puis sudo udevadm control --reload et sudo udevadm trigger (voir le "
                   "README)."}},
        // Copying the rule through the link would write into /dev/null.
        LinuxCase{"a mask with no rule behind it is removed before the rule is copied",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // No rule stands behind this mask, so the note reports the rule as absent
                      // and puts the removal before the copy.
                      tree.link(ETC_RULE, "/dev/null");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"NOTE : Règle udev 60-tovexa.rules absente, et " + ETC_RULE +
                   ", un lien vers /dev/null, en tient la place — supprimez " + ETC_RULE +
                   " (sudo rm " + ETC_RULE +
                   "), puis copiez la règle dans /etc/udev/rules.d/, sudo udevadm control "
                   "--reload et sudo udevadm trigger (voir le README) : elle donne le port à "
                   "l'utilisateur connecté et écarte ModemManager."}},
        LinuxCase{"a masked rule keeps nothing from ModemManager",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // With the rule masked and ModemManager running, ModemManager's line is the
                      // unchecked one, not the OK one of the installed rule.
                      tree.process(600, "ModemManager", {});
                      tree.write(ETC_RULE, "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {MODEM_MANAGER_UNCHECKED, masked_by(ETC_RULE, "un fichier vide")}},
        LinuxCase{"a masked rule gives no access: the group is still the way in",
                  [](const FakeTree& tree) {
                      with_package_rule(tree);
                      // The account is outside dialout and the rule is masked, so the group advice
                      // is the remedy, with the rule offered as the alternative.
                      tree.link(ETC_RULE, "../../../dev/null");
                  },
                  Account::Outsider,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : Droits sur /dev/ttyUSB0 : le port appartient au groupe dialout, "
                   "dont votre compte ne fait pas partie — sudo usermod -aG dialout $USER, puis "
                   "fermez la session et rouvrez-la (ou installez la règle udev "
                   "60-tovexa.rules).",
                   masked_by(ETC_RULE, "un lien vers /dev/null")}},
        // brltty's rule, masked, cannot be what took the chip.
        LinuxCase{"brltty's rule, masked in /run, is not named as the cause",
                  [](const FakeTree& tree) {
                      // The chip is on the bus with no driver, and the ch341 module is listed for
                      // the running kernel but is not loaded.
                      tree.usb_device("1-1.2", "1a86:7523", "", "");
                      // osrelease chooses the folder that modules.dep is read from:
                      // /lib/modules/6.1.0-test.
                      tree.write("/proc/sys/kernel/osrelease", "6.1.0-test\n");
                      tree.write("/lib/modules/6.1.0-test/modules.dep",
                                 "kernel/drivers/usb/serial/ch341.ko.xz:\n");
                      // brltty's package rule matches the chip's product, so left unmasked it
                      // could be named as what took the chip.
                      tree.write("/usr/lib/udev/rules.d/85-brltty.rules",
                                 "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n");
                      // An empty file of the same name in /run masks it, so the finding names the
                      // unloaded module instead.
                      tree.write("/run/udev/rules.d/85-brltty.rules", "");
                  },
                  Account::InDialout,
                  {},
                  {"PROBLÈME : " + CH340 +
                       "aucun pilote : le module ch341 n'est pas chargé — sudo modprobe ch341, "
                       "puis rebranchez le TOVEX.",
                   NO_USB_PORT, RULE_ABSENT}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::app::doctor::testing
