#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/verb_runs.h"
#include "app/discovery.h"
#include "app/doctor/findings.h"
#include "app/doctor/open_check.h"
#include "app/doctor/read_snapshot.h"
#include "app/ports/identify.h"
#include "app/ports/list_ports.h"

namespace tovexa::app {

// One line per check; fails, like the other verbs, with "Erreur : …" when
// the TOVEX cannot be opened.
int run_doctor(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto trace = open_trace(options, {});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    auto listed = list_ports();
    const std::vector<PortEntry> ports = listed ? *listed : std::vector<PortEntry>{};
    for (const doctor::Finding& finding : doctor::diagnose(doctor::read_system_snapshot(ports)))
        print(stdout, doctor::finding_line(finding));
    const doctor::Finding opening = doctor::check_opening(connector, ports);
    print(stdout, doctor::finding_line(opening));
    if (opening.severity != doctor::Severity::Ok)
        return failed(opening.text);
    // The port works; the board behind it may still have no code to run.
    const auto tovex = find_programmer_port(ports);
    if (tovex && awaits_firmware(connector, tovex->port_name)) {
        const Discovery discovered = discover_port(ports);
        const auto* found = std::get_if<FoundPort>(&discovered);
        const bool several = found != nullptr && found->port_names.size() > 1;
        const doctor::Finding waiting{doctor::Severity::Problem, awaits_firmware_text(flash_remedy(
                                                                     tovex->port_name, several))};
        print(stdout, doctor::finding_line(waiting));
        return failed(waiting.text);
    }
    return EXIT_OK;
}

}  // namespace tovexa::app
