// Every remedy the doctor prints, done on the fake system as its user would
// do it, once, and the doctor asked again: what it answered must be gone.
// A remedy that leaves its finding, or trades it for another, sends the
// user round in circles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "linux_fixture.h"

namespace tovexa::app::doctor::testing {
namespace {

namespace fs = std::filesystem;

// The three places the rule can sit; copy_rule writes only to ETC_RULE, and the others appear only
// as masks or as the rule to unmask.
const std::string PACKAGE_RULE = "/usr/lib/udev/rules.d/60-tovexa.rules";
const std::string ETC_RULE = "/etc/udev/rules.d/60-tovexa.rules";
const std::string RUN_RULE = "/run/udev/rules.d/60-tovexa.rules";

// The groups a new session gets: the primary one, and every group that
// /etc/group lists the account in.
User after_new_session(const FakeTree& tree, const User& before) {
    // Keeps the name and the other fields of `before`; only the groups are rebuilt.
    User user = before;
    // The primary group is taken to be the first one in `before`, and it is kept even if
    // /etc/group does not list the account.
    user.groups = {before.groups.front()};
    // Reads the fake tree's group database, so a join_group done earlier is what a new session
    // picks up.
    std::ifstream database(tree.root() / "etc/group");
    for (std::string line; std::getline(database, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        // Splits name:password:gid:members. For "dialout:x:20:u", fields[3] is "u"; for
        // "dialout:x:20:", getline yields no trailing empty field, so there are only three fields.
        for (std::string field; std::getline(split, field, ':');)
            fields.push_back(field);
        // Lines with no member list, and malformed ones, are skipped rather than read past the end
        // of fields.
        if (fields.size() < 4)
            continue;
        std::stringstream members(fields[3]);
        for (std::string member; std::getline(members, member, ',');) {
            // Each group whose member list names the account adds its gid; std::stoul would throw
            // on a gid field that is not a number.
            if (member == user.name)
                user.groups.push_back(static_cast<unsigned>(std::stoul(fields[2])));
        }
    }
    return user;
}

// `sudo usermod -aG GROUP $USER`.
void join_group(const FakeTree& tree, const std::string& group, const std::string& account) {
    std::ifstream database(tree.root() / "etc/group");
    std::string text;
    for (std::string line; std::getline(database, line);) {
        // Matching on "group:" keeps "dialout" from matching a line for "dialout2".
        if (line.starts_with(group + ":"))
            line += line.ends_with(":") ? account : "," + account;
        text += line + "\n";
    }
    tree.write("/etc/group", text);
}

// What copying the rule to `path` does: written through any link, which
// is followed inside the fake system; into /dev/null it goes nowhere.
void copy_rule(const FakeTree& tree, std::string path) {
    // Follows links one hop at a time, stopping at the first path that is not a link; 40 hops
    // bounds a loop of links.
    for (int links = 0; links < 40; ++links) {
        const fs::path file = tree.root() / fs::path(path).relative_path();
        std::error_code error;
        // The error_code overload keeps a missing path from throwing: it reads as "not a link",
        // and the path is where the rule is written.
        if (!fs::is_symlink(fs::symlink_status(file, error)))
            break;
        const fs::path target = fs::read_symlink(file);
        // A relative target is resolved against the link's folder: RUN_RULE linked to
        // "../../../dev/null" gives /run/udev/rules.d/../../../dev/null, which normalises to
        // /dev/null.
        path = (target.is_absolute() ? target : fs::path(path).parent_path() / target)
                   .lexically_normal()
                   .string();
    }
    // A copy through a link to /dev/null writes nothing, so a mask left in place keeps its finding
    // after the remedies.
    if (path != "/dev/null")
        tree.write(path, shipped_rule());
}

// Plugging the TOVEX in again: the kernel makes the nodes of its ttys
// that are missing, never one where something else stands. What the rule's
// uaccess then gives the session's user is logind's doing, left out here.
void replug(const FakeTree& tree) {
    // Walks every USB device's folders, looking for the entries that sit directly in a folder
    // named "tty".
    for (const auto& entry :
         fs::recursive_directory_iterator(tree.root() / "sys/bus/usb/devices")) {
        const std::string name = entry.path().filename().string();
        // Only the children of a "tty" folder are tty names such as ttyUSB0.
        if (entry.path().parent_path().filename() != "tty")
            continue;
        std::error_code error;
        // symlink_status makes a dangling link count as present, so it is not replaced; a missing
        // entry gets a fresh node.
        if (!fs::exists(fs::symlink_status(tree.root() / "dev" / name, error)))
            tree.node("/dev/" + name, 0660);
    }
}

// Does what `line` tells its user to do; false when it holds no remedy
// this test knows how to carry out.
bool do_remedy(const FakeTree& tree, const std::string& line, User& user) {
    // Set by any remedy that is recognised; one line can hold several, and they run in the order
    // below: removals, group, closing, copy, new session, replug.
    bool done = false;
    std::smatch match;
    // Matches "(sudo rm PATH)" or "(sudo rm -r PATH)"; the loop handles every occurrence in the
    // line, and the second group may hold several space-separated paths.
    static const std::regex REMOVE(R"(\(sudo rm (-r )?([^)]+)\))");
    for (auto at = line.cbegin(); std::regex_search(at, line.cend(), match, REMOVE);
         at = match.suffix().first) {
        std::stringstream paths(match[2].str());
        for (std::string path; paths >> path;)
            fs::remove_all(tree.root() / fs::path(path).relative_path());
        done = true;
    }
    static const std::regex JOIN(R"(sudo usermod -aG (\S+) \$USER)");
    // The line must hold the literal "$USER"; the group name is taken from the line itself.
    if (std::regex_search(line, match, JOIN)) {
        join_group(tree, match[1].str(), user.name);
        done = true;
    }
    static const std::regex CLOSE(R"(fermez ce programme)");
    static const std::regex PID(R"(\(pid (\d+)\))");
    // Closing a program is modelled by removing /proc/PID for each "(pid N)" in the line, as if
    // the process had ended.
    if (std::regex_search(line, CLOSE)) {
        for (auto at = line.cbegin(); std::regex_search(at, line.cend(), match, PID);
             at = match.suffix().first)
            fs::remove_all(tree.root() / "proc" / match[1].str());
        done = true;
    }
    // Either wording copies the rule into /etc, after any "sudo rm" in the same line has removed
    // the mask that would otherwise swallow the copy.
    if (line.find("copiez-la dans /etc/udev/rules.d/") != std::string::npos ||
        line.find("copiez la règle dans /etc/udev/rules.d/") != std::string::npos) {
        copy_rule(tree, ETC_RULE);
        done = true;
    }
    // After the rest: a new session, then the TOVEX plugged in again.
    if (line.find("fermez la session et rouvrez-la") != std::string::npos) {
        // Runs after join_group in the same line, so "usermod …, puis fermez la session" ends with
        // the new group in the user's session.
        user = after_new_session(tree, user);
        done = true;
    }
    if (line.find("rebranchez le TOVEX") != std::string::npos ||
        line.find("débranchez le TOVEX et rebranchez-le") != std::string::npos) {
        // Runs last, so the nodes that the removals above made room for are created again.
        replug(tree);
        done = true;
    }
    return done;
}

// A case: its description, what to add to a tree that already holds a plugged-in TOVEX, the
// account, and the ports to diagnose, which default to one TOVEX.
struct RemedyCase {
    const char* why;
    void (*build)(const FakeTree& tree);
    Account account;
    std::vector<PortEntry> ports = {tovex_on("/dev/ttyUSB0")};
};
// Lets gtest print a failing case by its description.
void PrintTo(const RemedyCase& c, std::ostream* os) {
    *os << c.why;
}

std::vector<std::string> lines_for(const FakeTree& tree, const User& user,
                                   const std::vector<PortEntry>& ports) {
    // The same port list is passed before and after the remedies.
    return lines_of(diagnose(read_linux_snapshot(tree.root(), user, ports)));
}

// A second TOVEX at 1-1.3, on /dev/ttyUSB1.
void second_tovex(const FakeTree& tree) {
    // A working second TOVEX: device and node both present.
    tree.usb_device("1-1.3", "1a86:7523", "ch341", "ttyUSB1");
    tree.node("/dev/ttyUSB1", 0660);
}

// Puts each line on its own indented line for the failure messages.
std::string all(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class Remedies : public ::testing::TestWithParam<RemedyCase> {};

TEST_P(Remedies, OnceDoneLeaveNothingToDo) {
    FakeTree tree;
    ASSERT_FALSE(tree.root().empty());
    const Account account = GetParam().account;
    // The group file is written before build, so a case's builder can change it.
    tree.write("/etc/group", group_file(account));
    plugged_in_with_ch341(tree);
    GetParam().build(tree);
    User user = user_for(account);

    const std::vector<std::string> before = lines_for(tree, user, GetParam().ports);
    bool something_to_do = false;
    // OK lines need nothing; every other line must carry a remedy that do_remedy can carry out.
    for (const std::string& line : before) {
        if (line.starts_with("OK : "))
            continue;
        something_to_do = true;
        // The user is passed by reference, so a new session opened by one line holds for later
        // lines and for the second diagnosis.
        EXPECT_TRUE(do_remedy(tree, line, user)) << "no remedy in: " << line;
    }
    // A case whose system needs nothing would pass without testing any remedy, so it fails here.
    ASSERT_TRUE(something_to_do) << "the case's system needs nothing:" << all(before);

    // Every line must now be OK: a finding that remains, or one that appears in its place, fails
    // the test.
    const std::vector<std::string> after = lines_for(tree, user, GetParam().ports);
    for (const std::string& line : after)
        EXPECT_TRUE(line.starts_with("OK : "))
            << line << "\nbefore the remedies:" << all(before) << "\nafter:" << all(after);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, Remedies,
    ::testing::Values(
        RemedyCase{"no rule", [](const FakeTree&) {}, Account::InDialout},
        RemedyCase{"an empty file in /etc masks the package's rule",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       tree.write(ETC_RULE, "");
                   },
                   Account::InDialout},
        RemedyCase{"a dangling link in /run masks the package's rule",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // A dangling link in /run, whose target lies outside the fake tree's udev
                       // folders.
                       tree.link(RUN_RULE, "/home/alice/60-tovexa.rules");
                   },
                   Account::InDialout},
        RemedyCase{"masks in /etc and in /run, ahead of the package's rule",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       tree.link(ETC_RULE, "/dev/null");
                       // Two masks at once: removing only one would leave the other as a new
                       // finding after the remedies.
                       tree.link(RUN_RULE, "../../../dev/null");
                   },
                   Account::InDialout},
        RemedyCase{"a link to /dev/null in /etc, and no rule",
                   [](const FakeTree& tree) { tree.link(ETC_RULE, "/dev/null"); },
                   Account::InDialout},
        RemedyCase{"an empty file in /run, and no rule",
                   [](const FakeTree& tree) { tree.write(RUN_RULE, ""); }, Account::InDialout},
        RemedyCase{"an account outside the port's group, and no rule", [](const FakeTree&) {},
                   Account::Outsider},
        RemedyCase{"an account in the group, but not in this session",
                   [](const FakeTree& tree) { tree.write(PACKAGE_RULE, shipped_rule()); },
                   Account::JoinedButNotThisSession},
        RemedyCase{"a regular file where the TOVEX's node should be",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // Removes what plugged_in_with_ch341 put at the node's place, so that a
                       // regular file stands there instead; replug then makes the node again.
                       std::filesystem::remove(tree.root() / "dev/ttyUSB0");
                       tree.write("/dev/ttyUSB0", "AT\n");
                   },
                   Account::InDialout},
        RemedyCase{"a link to no file where the TOVEX's node should be",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       std::filesystem::remove(tree.root() / "dev/ttyUSB0");
                       tree.link("/dev/ttyUSB0", "ttyACM0");
                   },
                   Account::InDialout},
        RemedyCase{"a folder where another port's node would be",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // A folder at a name that no listed port uses; its finding must carry a
                       // remedy that clears it too.
                       tree.write("/dev/ttyACM0/x", "");
                   },
                   Account::InDialout},
        RemedyCase{"a program holding the TOVEX's port",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // Closing the program removes /proc/700.
                       tree.process(700, "minicom", {"/dev/ttyUSB0"});
                   },
                   Account::InDialout},
        RemedyCase{"two TOVEX, a regular file where the second's node should be",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       tree.usb_device("1-1.3", "1a86:7523", "ch341", "ttyUSB1");
                       // The second TOVEX has a regular file in place of its node, and both TOVEX
                       // are in the port list.
                       tree.write("/dev/ttyUSB1", "AT\n");
                   },
                   Account::InDialout,
                   {tovex_on("/dev/ttyUSB0"), tovex_on("/dev/ttyUSB1")}},
        RemedyCase{"two TOVEX, an account outside their group, and a mask",
                   [](const FakeTree& tree) {
                       second_tovex(tree);
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // A file holding only a comment masks the package rule, while the Outsider
                       // account needs the group; both remedies must clear all findings together.
                       tree.write(RUN_RULE, "# off\n");
                   },
                   Account::Outsider,
                   {tovex_on("/dev/ttyUSB0"), tovex_on("/dev/ttyUSB1")}},
        RemedyCase{"another adapter held by a program beside a TOVEX held by another",
                   [](const FakeTree& tree) {
                       tree.write(PACKAGE_RULE, shipped_rule());
                       // An FTDI adapter held by gpsd beside the TOVEX held by screen; every line
                       // must still end up OK while gpsd keeps ttyUSB1, so only the TOVEX's holder
                       // may give a finding.
                       tree.usb_device("1-1.3", "0403:6001", "ftdi_sio", "ttyUSB1");
                       tree.write("/sys/bus/usb/devices/1-1.3/product", "FT232R USB UART\n");
                       tree.node("/dev/ttyUSB1", 0660);
                       tree.process(701, "gpsd", {"/dev/ttyUSB1"});
                       tree.process(702, "screen", {"/dev/ttyUSB0"});
                   },
                   Account::InDialout,
                   {tovex_on("/dev/ttyUSB0"),
                    {"/dev/ttyUSB1", PortKind::Usb, 0x0403, 0x6001, std::nullopt, "FTDI",
                     "FT232R USB UART"}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::app::doctor::testing
