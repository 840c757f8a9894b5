/*
 * Decides which udev rule files take effect and reports, in French, on the program's own rule,
 * RULE_FILE_NAME. It relies on the snapshot listing rule files folder by folder in udev's order
 * and by name within each folder, so the first file of a name is the one udev reads and every
 * later one is hidden. files_named gathers one name's files in that order. rule_finding then finds
 * an installed rule, an absent one, or one masked by files that hold no rules, and names what to
 * remove through masking_file and removal.
 */
#include <algorithm>

#include "app/doctor/checks.h"

namespace tovexa::app::doctor {
namespace {

std::string file_name(const std::string& path) {
    // A path without a slash comes back whole: rfind gives npos, and npos + 1 wraps to 0.
    return path.substr(path.rfind('/') + 1);
}

// The files of one name, in the order udev weighs them.
std::vector<const UdevRuleFile*> files_named(const SystemSnapshot& snapshot,
                                             const std::string& name) {
    std::vector<const UdevRuleFile*> files;
    for (const UdevRuleFile& file : snapshot.udev_rule_files) {
        if (file_name(file.path) == name)
            files.push_back(&file);
    }
    return files;
}

// "un lien vers /dev/null", "un fichier vide", …
std::string masking_file(const UdevRuleFile& file) {
    std::string what;
    switch (file.kind) {
        case RuleFileKind::Empty:
            what = "un fichier vide";
            break;
        case RuleFileKind::NoRules:
            what = "un fichier sans règle";
            break;
        case RuleFileKind::NullDevice:
            what = "/dev/null";
            break;
        case RuleFileKind::Missing:
            what = "qui ne mène à aucun fichier";
            break;
        case RuleFileKind::Rules:
            break;
    }
    // Only a non-Rules file gets a phrase; a plain /dev/null is named as the device, and a link to
    // it is named without its target.
    if (!file.link_target)
        return file.kind == RuleFileKind::NullDevice ? "le périphérique /dev/null" : what;
    if (file.kind == RuleFileKind::NullDevice)
        return "un lien vers /dev/null";
    return "un lien vers " + *file.link_target + ", " + what;
}

// "supprimez A et B (sudo rm A B)"
std::string removal(const std::vector<const UdevRuleFile*>& files) {
    std::string named;
    std::string paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Three files A, B and C give "supprimez A, B et C (sudo rm A B C)": the last is joined
        // with " et ", the others with commas.
        named += (i == 0 ? "" : i + 1 == files.size() ? " et " : ", ") + files[i]->path;
        paths += " " + files[i]->path;
    }
    return "supprimez " + named + " (sudo rm" + paths + ")";
}

}  // namespace

std::vector<const UdevRuleFile*> rules_in_effect(const SystemSnapshot& snapshot) {
    std::vector<const UdevRuleFile*> rules;
    std::vector<std::string> names;
    for (const UdevRuleFile& file : snapshot.udev_rule_files) {
        std::string name = file_name(file.path);
        // The first file of a name hides all later ones even when it holds no rules, so its name
        // is taken before its kind is checked.
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(std::move(name));
        if (file.kind == RuleFileKind::Rules)
            rules.push_back(&file);
    }
    return rules;
}

std::string installed_rule(const SystemSnapshot& snapshot) {
    const std::vector<const UdevRuleFile*> files = files_named(snapshot, RULE_FILE_NAME);
    // Empty when no file bears the rule's name, or when the one udev reads under that name holds
    // no rules.
    if (files.empty() || files.front()->kind != RuleFileKind::Rules)
        return {};
    return files.front()->path;
}

// A file that udev reads instead of the rule, but that holds no rules, is a
// mask: copying the rule over it would write through a link into /dev/null
// or nowhere, so it has to go first.
Finding rule_finding(const SystemSnapshot& snapshot) {
    const std::vector<const UdevRuleFile*> files = files_named(snapshot, RULE_FILE_NAME);
    if (files.empty())
        return {Severity::Notice,
                std::string("Règle udev ") + RULE_FILE_NAME +
                    " absente — copiez-la dans /etc/udev/rules.d/, puis sudo udevadm control "
                    "--reload et sudo udevadm trigger (voir le README) : elle donne le port à "
                    "l'utilisateur connecté et écarte ModemManager."};
    const UdevRuleFile& first = *files.front();
    if (first.kind == RuleFileKind::Rules)
        return {Severity::Ok, "Règle udev installée : " + first.path + "."};
    const auto behind = std::find_if(files.begin(), files.end(), [](const UdevRuleFile* file) {
        return file->kind == RuleFileKind::Rules;
    });
    // Every mask ahead of the rule has to go: the next one would hide it
    // as well.
    if (behind != files.end()) {
        // The masks are every file ahead of the first one that holds rules, so by find_if none of
        // them is of kind Rules.
        const std::vector<const UdevRuleFile*> masks(files.begin(), behind);
        std::string masked_by;
        for (const UdevRuleFile* mask : masks)
            masked_by +=
                (masked_by.empty() ? "" : ", et par ") + mask->path + ", " + masking_file(*mask);
        return {Severity::Notice, "Règle udev " + (*behind)->path + " masquée par " + masked_by +
                                      " : udev ne lit pas la règle — " + removal(masks) +
                                      ", puis sudo udevadm control --reload et sudo udevadm "
                                      "trigger (voir le README)."};
    }
    // No file of the name holds rules: only the first, which stands in the rule's place, is named
    // for removal before the copy.
    return {Severity::Notice,
            std::string("Règle udev ") + RULE_FILE_NAME + " absente, et " + first.path + ", " +
                masking_file(first) + ", en tient la place — " + removal({&first}) +
                ", puis copiez la règle dans /etc/udev/rules.d/, sudo udevadm control --reload "
                "et sudo udevadm trigger (voir le README) : elle donne le port à l'utilisateur "
                "connecté et écarte ModemManager."};
}

}  // namespace tovexa::app::doctor
