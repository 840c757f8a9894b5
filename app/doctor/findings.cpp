#include "app/doctor/findings.h"

#include "app/doctor/checks.h"
#include "common/utf8.h"

namespace tovexa::app::doctor {

std::vector<Finding> diagnose(const SystemSnapshot& snapshot) {
    std::vector<Finding> out;
    // The bus first: when the TOVEX has no port, that is the reason to show.
    if (snapshot.platform == Platform::Linux) {
        check_linux_usb_devices(snapshot, out);
        check_identification(snapshot, out);
        check_linux_nodes(snapshot, out);
        check_linux_services(snapshot, out);
    } else {
        check_macos_usb_devices(snapshot, out);
        check_identification(snapshot, out);
        check_macos_drivers(snapshot, out);
    }
    // Names and paths come from the system: none may break a line or move
    // the cursor where the findings are printed.
    for (Finding& finding : out)
        finding.text = with_controls_escaped(finding.text);
    return out;
}

std::optional<Finding> headline(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        if (finding.text == NOTHING_PLUGGED_IN || finding.text == ONLY_OTHER_ADAPTERS)
            return finding;
    }
    for (Severity wanted : {Severity::Problem, Severity::Notice}) {
        for (const Finding& finding : findings) {
            if (finding.severity == wanted)
                return finding;
        }
    }
    return std::nullopt;
}

std::string finding_line(const Finding& finding) {
    switch (finding.severity) {
        case Severity::Ok:
            return "OK : " + finding.text;
        case Severity::Notice:
            return "NOTE : " + finding.text;
        case Severity::Problem:
            break;
    }
    return "PROBLÈME : " + finding.text;
}

}  // namespace tovexa::app::doctor
