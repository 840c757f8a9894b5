// The TOVEX's node and what the doctor can know of who holds it: another
// adapter beside it, a file where its node should be, processes that /proc
// hides, an account whose membership this session does not have yet.

#include <gtest/gtest.h>

#include <filesystem>

#include "linux_fixture.h"

namespace tovexa::app::doctor::testing {
namespace {

// The rule's place in /etc; the cases that write shipped_rule() there expect the advice and the
// ModemManager OK line to quote this path.
const std::string ETC_RULE = "/etc/udev/rules.d/60-tovexa.rules";
// Expected when /proc is mounted with a hidepid value that hides other users' processes and none
// of this user's processes holds /dev/ttyUSB0, so the port is reported as unverified rather than
// free.
const std::string HIDDEN =
    "NOTE : /dev/ttyUSB0 : aucun de vos programmes ne l'a ouvert, mais /proc cache les "
    "processus des autres utilisateurs (hidepid) : ceux-là n'ont pas pu être vérifiés.";
// Expected when /proc cannot show whether ModemManager runs and no rule is installed; once the
// rule sits at ETC_RULE, an OK line takes its place, as one case below shows.
const std::string MODEM_MANAGER_HIDDEN =
    "NOTE : ModemManager : impossible de savoir s'il tourne, /proc cache les processus des "
    "autres utilisateurs (hidepid) — installez la règle udev 60-tovexa.rules, qui lui fait "
    "ignorer le TOVEX (ENV{ID_MM_DEVICE_IGNORE}=\"1\").";
// What the doctor says of the adapter that other_adapter builds: the missing manufacturer file and
// the missing serial are both reported as absent ("sans …"), not as empty strings.
const std::string OTHER_ADAPTER =
    "OK : CH340 (1A86:7523) en 1-1.3 : un autre adaptateur que le TOVEX (sans fabricant, produit "
    "USB2.0-Serial, sans numéro de série) — Tovexa le laisse de côté.";
// Expected when the only CH34x chips on the bus are other adapters; LinuxHeadline also checks that
// this line outranks the other findings.
const std::string ONLY_OTHER_ADAPTERS =
    "NOTE : Aucun TOVEX branché : les puces WCH CH34x du bus USB sont d'autres adaptateurs — "
    "branchez le TOVEX sur un port USB de l'ordinateur.";
// Expected when the only listed port is an adapter whose product, manufacturer and serial match
// none of the TOVEX markers; it quotes the entry that other_adapter_on builds.
const std::string OTHER_PORT_SEEN =
    "NOTE : Aucun TOVEX identifié parmi les ports USB : /dev/ttyUSB1 (VID 1A86 PID 7523, sans "
    "fabricant, produit USB2.0-Serial, sans numéro de série) — aucune de leurs chaînes USB ne "
    "contient « ravelle » ni « tove » (produit, fabricant) ni « TOVEX » (numéro de série) : ce "
    "sont d'autres adaptateurs ; branchez le TOVEX.";

// Same VID and PID as the TOVEX's chip, so only its strings tell it apart; the two nullopts are
// the serial and the manufacturer, which yields both "sans …" parts of OTHER_PORT_SEEN.
PortEntry other_adapter_on(const std::string& node) {
    return {node, PortKind::Usb, 0x1A86, 0x7523, std::nullopt, std::nullopt, "USB2.0-Serial"};
}

// A CH340 as most cheap adapters have it: no maker's name, a generic product.
void other_adapter(const FakeTree& tree, const std::string& driver, const std::string& tty) {
    // Sits at 1-1.3. One case passes an empty driver and tty for a chip no driver has taken, which
    // leaves it on the bus with no port.
    tree.usb_device("1-1.3", "1a86:7523", driver, tty);
    // Written with a trailing newline, as sysfs files are; the expected lines quote the product
    // without it.
    tree.write("/sys/bus/usb/devices/1-1.3/product", "USB2.0-Serial\n");
    // Removing the manufacturer file, should usb_device have made one, yields the "sans fabricant"
    // of OTHER_ADAPTER; std::filesystem::remove returns false, without throwing, when there is
    // nothing to remove.
    std::filesystem::remove(tree.root() / "sys/bus/usb/devices/1-1.3/manufacturer");
}

// Replaces /proc/mounts with a sysfs line and a proc line whose options end in `options`. The
// caller supplies the leading comma, and "" leaves proc with no hidepid at all.
void hidepid(const FakeTree& tree, const std::string& options) {
    // For example, ",hidepid=2" yields the options "rw,nosuid,nodev,noexec,relatime,hidepid=2".
    tree.write("/proc/mounts",
               "sysfs /sys sysfs rw,nosuid 0 0\nproc /proc proc rw,nosuid,nodev,noexec,relatime" +
                   options + " 0 0\n");
}

// Each LinuxCase gives, in this order, a why, a builder for the fake tree, the account, the port
// list and the lines the diagnosis must show.
class LinuxNodes : public ::testing::TestWithParam<LinuxCase> {};

TEST_P(LinuxNodes, AreCheckedForTheTovexOnly) {
    // Instances are named only by index, so the case's why is printed on failure to say which one
    // broke.
    EXPECT_TRUE(shows(diagnose_case(GetParam()), GetParam().expected)) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, LinuxNodes,
    ::testing::Values(
        LinuxCase{"with the rule installed, an account in dialout waits for a new session",
                  [](const FakeTree& tree) {
                      // With the rule in /etc, the advice says that the rule applies only when the
                      // TOVEX appears, and it offers replugging as well as a new session.
                      plugged_in_with_ch341(tree);
                      tree.write(ETC_RULE, shipped_rule());
                  },
                  Account::JoinedButNotThisSession,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : Droits sur /dev/ttyUSB0 : votre compte est dans le groupe dialout, "
                   "mais pas encore cette session — fermez la session et rouvrez-la, ou "
                   "débranchez le TOVEX et rebranchez-le : la règle " +
                   ETC_RULE + " ne s'applique qu'à son apparition."}},
        LinuxCase{"processes hidden by hidepid are not cleared",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // Other users' processes are hidden, so finding no holder proves nothing:
                      // the port line is HIDDEN, not the OK "aucun autre programme".
                      hidepid(tree, ",hidepid=invisible");
                      // This user's own bash holds only a terminal, not the TOVEX's node, so it
                      // does not count as a holder.
                      tree.process(4242, "bash", {"/dev/pts/3"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {HIDDEN, MODEM_MANAGER_HIDDEN, RULE_ABSENT}},
        LinuxCase{"hidepid's numeric form hides them too",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // The numeric form must give exactly the same three lines as "invisible".
                      hidepid(tree, ",hidepid=2");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {HIDDEN, MODEM_MANAGER_HIDDEN, RULE_ABSENT}},
        LinuxCase{"noaccess shows the processes, but none can be looked into",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // With noaccess the processes are listed but their open files cannot be
                      // read, so the result is the same as when they are hidden.
                      hidepid(tree, ",hidepid=noaccess");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {HIDDEN, MODEM_MANAGER_HIDDEN, RULE_ABSENT}},
        LinuxCase{"a holder of this user's own is still named under hidepid",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      hidepid(tree, ",hidepid=invisible");
                      // This user's own minicom stays visible under hidepid, so it is named with
                      // its pid and HIDDEN is not printed; ModemManager still cannot be checked.
                      tree.process(4242, "minicom", {"/dev/ttyUSB0"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 est déjà ouvert par minicom (pid 4242) — fermez ce "
                   "programme : Tovexa a besoin du port pour lui seul.",
                   MODEM_MANAGER_HIDDEN, RULE_ABSENT}},
        LinuxCase{"with the rule, ModemManager is kept away whether or not it can be seen",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      hidepid(tree, ",hidepid=invisible");
                      // With the rule installed, the ModemManager line becomes OK even though
                      // /proc still hides processes, while the port line stays HIDDEN.
                      tree.write(ETC_RULE, shipped_rule());
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {HIDDEN, "OK : ModemManager, s'il tourne, ignore le TOVEX : la règle " +
                               ETC_RULE + " le lui demande."}},
        LinuxCase{"hidepid=off hides nothing",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // hidepid=off must give the same OK lines as a proc mount with no hidepid
                      // option.
                      hidepid(tree, ",hidepid=off");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"OK : /dev/ttyUSB0 : aucun autre programme ne l'a ouvert.",
                   "OK : ModemManager ne tourne pas.", RULE_ABSENT}},
        LinuxCase{"a process name holding a newline is printed on one line",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      tree.process(4242, "mini\ncom", {"/dev/ttyUSB0"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 est déjà ouvert par mini\\u{a}com (pid 4242) — "
                   "fermez ce programme : Tovexa a besoin du port pour lui seul.",
                   RULE_ABSENT}},
        LinuxCase{"a regular file where the TOVEX's node should be",
                  [](const FakeTree& tree) {
                      // The device is on the bus with ch341 and ttyUSB0, but what stands at
                      // /dev/ttyUSB0 is a regular file, not a node; the remedy is to remove it and
                      // then replug.
                      tree.usb_device("1-1.2", "1a86:7523", "ch341", "ttyUSB0");
                      tree.write("/dev/ttyUSB0", "AT\n");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 n'est pas un port série mais un fichier ordinaire, "
                   "laissé sans doute par une commande qui y écrivait quand rien n'y était "
                   "branché — supprimez-le (sudo rm /dev/ttyUSB0), puis débranchez le TOVEX et "
                   "rebranchez-le.",
                   RULE_ABSENT}},
        LinuxCase{"a regular file where no adapter is plugged in yet",
                  [](const FakeTree& tree) { tree.write("/dev/ttyUSB0", "AT\n"); },
                  Account::InDialout,
                  {},
                  {"NOTE : Aucun TOVEX branché : aucune puce WCH CH34x sur le bus USB — branchez "
                   "le TOVEX sur un port USB de l'ordinateur.",
                   NO_USB_PORT,
                   "NOTE : /dev/ttyUSB0 n'est pas un port série mais un fichier ordinaire, "
                   "laissé sans doute par une commande qui y écrivait quand rien n'y était "
                   "branché : l'adaptateur qui recevra ce nom n'aura pas de port — supprimez-le "
                   "(sudo rm /dev/ttyUSB0).",
                   RULE_ABSENT}},
        // The kernel makes no node where a link stands: replugging is no way out.
        LinuxCase{"a link to no file where the TOVEX's node should be",
                  [](const FakeTree& tree) {
                      tree.usb_device("1-1.2", "1a86:7523", "ch341", "ttyUSB0");
                      // A relative link to ttyACM0, which does not exist in the tree, so the link
                      // is dangling.
                      tree.link("/dev/ttyUSB0", "ttyACM0");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 n'est pas un port série mais un lien qui ne mène à "
                   "aucun fichier — supprimez-le (sudo rm /dev/ttyUSB0), puis débranchez le TOVEX "
                   "et rebranchez-le.",
                   RULE_ABSENT}},
        LinuxCase{"a folder where the TOVEX's node should be",
                  [](const FakeTree& tree) {
                      tree.usb_device("1-1.2", "1a86:7523", "ch341", "ttyUSB0");
                      // Writing a file inside /dev/ttyUSB0 makes it a folder, and the advice
                      // switches to rm -r.
                      tree.write("/dev/ttyUSB0/x", "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {"PROBLÈME : /dev/ttyUSB0 n'est pas un port série mais un dossier — "
                   "supprimez-le (sudo rm -r /dev/ttyUSB0), puis débranchez le TOVEX et "
                   "rebranchez-le.",
                   RULE_ABSENT}},
        LinuxCase{"another CH340 in use beside a working TOVEX is left alone",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // The second adapter is on ttyUSB1 and held by minicom, yet no line mentions
                      // that hold: only the TOVEX's node is checked for holders.
                      other_adapter(tree, "ch341", "ttyUSB1");
                      tree.node("/dev/ttyUSB1", 0660);
                      tree.process(4242, "minicom", {"/dev/ttyUSB1"});
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0"), other_adapter_on("/dev/ttyUSB1")},
                  {OTHER_ADAPTER, "OK : TOVEX identifié(s) : 1 — Tovexa utilisera /dev/ttyUSB0.",
                   "OK : /dev/ttyUSB0 : aucun autre programme ne l'a ouvert.", RULE_ABSENT}},
        LinuxCase{"another CH340 without a driver beside a working TOVEX is left alone",
                  [](const FakeTree& tree) {
                      plugged_in_with_ch341(tree);
                      // Bound to no driver and without a tty, the adapter is in sysfs but not in
                      // the port list, and it is still named as another adapter.
                      other_adapter(tree, "", "");
                  },
                  Account::InDialout,
                  {tovex_on("/dev/ttyUSB0")},
                  {OTHER_ADAPTER, "OK : TOVEX identifié(s) : 1 — Tovexa utilisera /dev/ttyUSB0.",
                   RULE_ABSENT}},
        LinuxCase{"only another adapter plugged in, held by a program: plug the TOVEX in",
                  [](const FakeTree& tree) {
                      // No TOVEX at all and an Outsider account: the only advice is to plug the
                      // TOVEX in, with nothing about ttyUSB1's group or holder.
                      other_adapter(tree, "ch341", "ttyUSB1");
                      tree.node("/dev/ttyUSB1", 0660);
                      tree.process(4242, "minicom", {"/dev/ttyUSB1"});
                  },
                  Account::Outsider,
                  {other_adapter_on("/dev/ttyUSB1")},
                  {OTHER_ADAPTER, ONLY_OTHER_ADAPTERS, OTHER_PORT_SEEN, RULE_ABSENT}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The window has room for one finding: with no TOVEX plugged in, plugging it
// in comes before what else is wrong with the machine.
TEST(LinuxHeadline, WithOnlyAnotherAdapterIsToPlugTheTovexIn) {
    FakeTree tree;
    // Stops here if the fake tree has no root, since every write below goes under it.
    ASSERT_FALSE(tree.root().empty());
    // Written here because this test builds its tree by hand, without diagnose_case.
    tree.write("/etc/group", group_file(Account::InDialout));
    other_adapter(tree, "ch341", "ttyUSB1");
    tree.node("/dev/ttyUSB1", 0660);
    // A running ModemManager with no rule installed gives a second finding that competes with the
    // plug-in note for the one headline.
    tree.process(600, "ModemManager", {});
    const std::vector<Finding> findings = diagnose(read_linux_snapshot(
        tree.root(), user_for(Account::InDialout), {other_adapter_on("/dev/ttyUSB1")}));
    // headline picks a single finding among all of them; the assertion stops the test before an
    // empty optional is dereferenced.
    const auto first = headline(findings);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(finding_line(*first), ONLY_OTHER_ADAPTERS);
}

// Every option value that the kernel takes for "others' processes hidden",
// and those that hide nothing; a member of the group named by gid= sees all.
TEST(LinuxHidepid, IsReadFromTheProcMountOptions) {
    // Options appended to proc's mount line, and whether the HIDDEN line is expected for them.
    struct Mount {
        std::string options;
        bool hidden;
    };
    // Used as the gid= value; a false `hidden` for it means user_for(Account::InDialout) must
    // count this gid among the user's groups, while in_dialout + 7 is meant as a group the user is
    // not in.
    const unsigned in_dialout = ::getgid();
    for (const Mount& mount :
         {Mount{"", false}, Mount{",hidepid=0", false}, Mount{",hidepid=off", false},
          Mount{",hidepid=1", true}, Mount{",hidepid=noaccess", true}, Mount{",hidepid=2", true},
          Mount{",hidepid=invisible", true}, Mount{",hidepid=4", true},
          Mount{",hidepid=ptraceable", true},
          Mount{",hidepid=invisible,gid=" + std::to_string(in_dialout), false},
          Mount{",hidepid=invisible,gid=" + std::to_string(in_dialout + 7), true}}) {
        // A fresh tree for each mount, so that nothing written in one iteration carries over to
        // the next.
        FakeTree tree;
        ASSERT_FALSE(tree.root().empty());
        tree.write("/etc/group", group_file(Account::InDialout));
        plugged_in_with_ch341(tree);
        hidepid(tree, mount.options);
        const auto lines = lines_of(diagnose(read_linux_snapshot(
            tree.root(), user_for(Account::InDialout), {tovex_on("/dev/ttyUSB0")})));
        // Only whether HIDDEN is present is compared; the other lines are left free to vary with
        // the options.
        const bool said_hidden = std::find(lines.begin(), lines.end(), HIDDEN) != lines.end();
        // The options are printed so the failing iteration can be told apart.
        EXPECT_EQ(said_hidden, mount.hidden) << mount.options;
    }
    // root sees every process, hidepid or not.
    FakeTree tree;
    ASSERT_FALSE(tree.root().empty());
    plugged_in_with_ch341(tree);
    hidepid(tree, ",hidepid=invisible");
    const auto lines = lines_of(diagnose(
        read_linux_snapshot(tree.root(), User{0, "root", {0}}, {tovex_on("/dev/ttyUSB0")})));
    // Root must get the same OK lines that hidepid=off gives an ordinary user.
    EXPECT_TRUE(shows(lines, {"OK : /dev/ttyUSB0 : aucun autre programme ne l'a ouvert.",
                              "OK : ModemManager ne tourne pas.", RULE_ABSENT}));
}

}  // namespace
}  // namespace tovexa::app::doctor::testing
