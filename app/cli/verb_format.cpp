/*
 * Runs the format verb, which erases every sound, so confirmation is checked before anything else.
 * Without --yes it prints a usage error and returns EXIT_USAGE before any trace is opened or port
 * chosen. With --yes it opens the trace, wraps the connector, chooses the ports and runs
 * format_task on each. Each board opens its own journal through its report and calls
 * format_recorded with that journal, its unavailability text, a warning sink and the flash remedy.
 */
#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"
#include "app/journal_ops/recorded_board.h"

namespace tovexa::app {
namespace {

// The format's first reading is noted in the journal, the format recorded
// once confirmed; the journal's failure is told, never the format's.
BoardTask format_task(const serial::Connector& connector, bool name_port) {
    return [&connector, name_port](const std::string& port, BoardReport& report) -> Status {
        AppJournal journal = open_journal_for(report);
        report.progress("Formatage de la mémoire…");
        auto formatted = format_recorded(
            connector, port, journal.get(), journal.unavailable,
            [&report](const std::string& text) { report.notice(WARNING_PREFIX + text); },
            flash_remedy(port, name_port));
        // A failure of format_recorded ends this board's task with that error; on success the
        // board's serial names it in the report before the result line.
        if (!formatted)
            return std::move(formatted).take_error();
        report.name_board(formatted->serial);
        report.result({"Opération terminée avec succès."});
        return {};
    };
}

}  // namespace

int run_format(const HeadlessOptions& options, const serial::Connector& untraced) {
    // Refused as a usage error, not as a failure, so the exit status tells a missing confirmation
    // apart from a board that failed.
    if (!options.yes) {
        print(stderr, usage_error(Verb::Format,
                                  "le formatage efface définitivement tous les sons du bruiteur : "
                                  "relancez avec --yes pour confirmer")
                          .text);
        return EXIT_USAGE;
    }
    auto trace = open_trace(options, {});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed(ports.error());
    return run_on_ports(*ports, options.all, format_task(connector, remedy_names_port(options)),
                        connector, nullptr);
}

}  // namespace tovexa::app
