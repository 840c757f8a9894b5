#pragma once
// Turning a snapshot of the machine into findings: one per check, each "OK"
// or what is wrong and what to do about it, in French.

#include <optional>
#include <string>
#include <vector>

#include "app/doctor/snapshot.h"

namespace tovexa::app::doctor {

enum class Severity {
    Ok,
    Notice,   // nothing is broken, but the TOVEX cannot be used yet (not plugged in, advice)
    Problem,  // something on the machine keeps the TOVEX from working
};

struct Finding {
    Severity severity;
    std::string text;
    friend bool operator==(const Finding&, const Finding&) = default;
};

inline constexpr const char* RULE_FILE_NAME = "60-tovexa.rules";

// The finding of a machine with no TOVEX on its bus, which the window shows
// ahead of any problem: those matter only once there is a TOVEX to use.
inline constexpr const char* NOTHING_PLUGGED_IN =
    "Aucun TOVEX branché : aucune puce WCH CH34x sur le bus USB — branchez le TOVEX sur un "
    "port USB de l'ordinateur.";
// The same with WCH chips on the bus, none of them a TOVEX.
inline constexpr const char* ONLY_OTHER_ADAPTERS =
    "Aucun TOVEX branché : les puces WCH CH34x du bus USB sont d'autres adaptateurs — branchez "
    "le TOVEX sur un port USB de l'ordinateur.";

std::vector<Finding> diagnose(const SystemSnapshot& snapshot);

// What to show when there is room for one finding: that no TOVEX is plugged
// in, since nothing else matters until it is; else the first problem, else
// the first notice; nothing when every check passed.
std::optional<Finding> headline(const std::vector<Finding>& findings);

// "OK : …", "NOTE : …" or "PROBLÈME : …".
std::string finding_line(const Finding& finding);

}  // namespace tovexa::app::doctor
