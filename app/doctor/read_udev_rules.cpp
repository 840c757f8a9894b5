#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <utility>

#include "app/doctor/read_files.h"
#include "app/doctor/read_snapshot.h"
#include "app/doctor/usb_serial_chips.h"

namespace tovexa::app::doctor {
namespace {

namespace fs = std::filesystem;

// Where udev reads rules, in its order: the administrator's, the running
// system's, then the packages'. A name in an earlier folder hides it in the
// later ones.
constexpr std::array<const char*, 5> UDEV_RULE_DIRS = {"etc/udev/rules.d", "run/udev/rules.d",
                                                       "usr/local/lib/udev/rules.d",
                                                       "usr/lib/udev/rules.d", "lib/udev/rules.d"};

// Lines that name the WCH vendor id and a chip's product id, in either form
// ("1a86/7523/*" or ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523").
std::vector<std::uint16_t> wch_products_named(const fs::path& file) {
    std::vector<std::uint16_t> products;
    std::ifstream rules(file);
    for (std::string line; std::getline(rules, line);) {
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (line.starts_with("#") || line.find("1a86") == std::string::npos)
            continue;
        for (const UsbSerialChip& chip : WCH_SERIAL_CHIPS) {
            char product[8];
            std::snprintf(product, sizeof product, "%04x", chip.product_id);
            if (line.find(product) != std::string::npos &&
                std::find(products.begin(), products.end(), chip.product_id) == products.end())
                products.push_back(chip.product_id);
        }
    }
    return products;
}

// Whether udev finds a rule in `file`: a line that, blanks at its start
// left out, is neither empty nor a comment. A file without one is what
// an administrator leaves who turns a rule off by emptying or commenting
// it, and it hides every later file of its name all the same.
bool holds_rules(const fs::path& file) {
    std::ifstream rules(file);
    for (std::string line; std::getline(rules, line);) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] != '#')
            return true;
    }
    return false;
}

// How many links the kernel follows before it gives up with ELOOP.
constexpr int MAX_LINKS = 40;

// A rule file as udev meets it when it opens it: links followed, an absolute
// one from `root`. The file reached, for one that holds rules.
std::pair<RuleFileKind, fs::path> open_like_udev(const fs::path& root, std::string at) {
    for (int links = 0; links <= MAX_LINKS; ++links) {
        if (at == "/dev/null")
            return {RuleFileKind::NullDevice, {}};
        const fs::path file = under(root, at);
        struct stat facts {};
        if (::lstat(file.c_str(), &facts) != 0)
            return {RuleFileKind::Missing, {}};
        if (S_ISLNK(facts.st_mode)) {
            std::error_code error;
            const fs::path target = fs::read_symlink(file, error);
            if (error)
                return {RuleFileKind::Missing, {}};
            at = (target.is_absolute() ? target : fs::path(at).parent_path() / target)
                     .lexically_normal()
                     .string();
            continue;
        }
        if (S_ISCHR(facts.st_mode) && facts.st_rdev == makedev(1, 3))
            return {RuleFileKind::NullDevice, {}};
        if (S_ISREG(facts.st_mode) && facts.st_size == 0)
            return {RuleFileKind::Empty, {}};
        if (S_ISREG(facts.st_mode) && !holds_rules(file))
            return {RuleFileKind::NoRules, {}};
        return {RuleFileKind::Rules, file};
    }
    return {RuleFileKind::Missing, {}};
}

}  // namespace

std::vector<UdevRuleFile> read_udev_rule_files(const fs::path& root) {
    std::vector<UdevRuleFile> files;
    for (const char* dir : UDEV_RULE_DIRS) {
        for (const std::string& name : names_in(root / dir)) {
            std::error_code error;
            const fs::path file = root / dir / name;
            // udev passes folders by.
            if (!name.ends_with(".rules") || fs::is_directory(fs::symlink_status(file, error)))
                continue;
            UdevRuleFile rule;
            rule.path = system_file(dir, name);
            const fs::path target = fs::read_symlink(file, error);
            if (!error)
                rule.link_target = target.string();
            const auto [kind, reached] = open_like_udev(root, rule.path);
            rule.kind = kind;
            if (kind == RuleFileKind::Rules)
                rule.wch_product_ids = wch_products_named(reached);
            files.push_back(std::move(rule));
        }
    }
    return files;
}

}  // namespace tovexa::app::doctor
