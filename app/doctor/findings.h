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

std::vector<Finding> diagnose(const SystemSnapshot& snapshot);

// What to show when there is room for one finding: the first problem, else
// the first notice; nothing when every check passed.
std::optional<Finding> headline(const std::vector<Finding>& findings);

// "OK : …", "NOTE : …" or "PROBLÈME : …".
std::string finding_line(const Finding& finding);

}  // namespace tovexa::app::doctor
