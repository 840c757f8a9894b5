/*
 * Diagnoses the system and each TOVEX found. It prints a line for every finding from the system
 * snapshot, opens each TOVEX and asks its board whether it is waiting for its firmware. It exits
 * with a failure when no TOVEX is found or when any board finding is not Ok.
 */
#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/verb_runs.h"
#include "app/doctor/findings.h"
#include "app/doctor/open_check.h"
#include "app/doctor/read_snapshot.h"
#include "app/ports/list_ports.h"

namespace tovexa::app {

// One line per check, then each TOVEX opened and its board asked whether it
// waits for its firmware; fails, like the other verbs, with "Erreur : …" for
// each TOVEX that cannot be used.
int run_doctor(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto trace = open_trace(options, {});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    auto listed = list_ports();
    // A failed listing counts as no ports; the diagnosis still runs and then reports that there is
    // no TOVEX to open.
    const std::vector<PortEntry> ports = listed ? *listed : std::vector<PortEntry>{};
    const std::vector<doctor::Finding> diagnosis =
        doctor::diagnose(doctor::read_system_snapshot(ports));
    for (const doctor::Finding& finding : diagnosis)
        print(stdout, doctor::finding_line(finding));
    const std::vector<std::string> tovex = doctor::tovex_ports(ports);
    if (tovex.empty()) {
        const doctor::Finding none{doctor::Severity::Notice, "Aucun TOVEX à ouvrir."};
        print(stdout, doctor::finding_line(none));
        // Finding no TOVEX ends the verb as a failure, after its line is printed.
        return failed(none.text);
    }
    const doctor::FirmwareProbe probe = [&connector](const std::string& port) {
        return awaits_firmware(connector, port);
    };
    std::vector<std::string> failures;
    for (const std::string& port : tovex) {
        for (const doctor::Finding& finding :
             doctor::check_board(connector, port, tovex.size() > 1, probe, diagnosis)) {
            print(stdout, doctor::finding_line(finding));
            // Any finding that is not Ok, whatever its severity, makes the verb fail.
            if (finding.severity != doctor::Severity::Ok)
                failures.push_back(finding.text);
        }
    }
    // The errors are printed on stderr after every finding has been printed on stdout.
    for (const std::string& failure : failures)
        print(stderr, "Erreur : " + failure);
    return failures.empty() ? EXIT_OK : EXIT_FAILED;
}

}  // namespace tovexa::app
