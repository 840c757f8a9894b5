/*
 * Runs the remove verb on the first chosen port only. It opens the trace, wraps the connector, and
 * opens the journal through a PlainReport, refusing to go on without one. remove_sound receives
 * the journal, the sound from the options, the progress and approval callbacks and the change
 * options. When the approval raises needs_yes, the failure is printed as a usage error with
 * EXIT_USAGE instead of an ordinary failure.
 */
#include <atomic>

#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"

namespace tovexa::app {

// One board: the sound's number is that board's.
int run_remove(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto trace = open_trace(options, {});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed(ports.error());
    const std::string& port = ports->front();
    const bool name_port = remedy_names_port(options);
    PlainReport report;
    AppJournal journal = open_journal_for(report);
    // Without the journal nothing is removed; the message says so.
    if (!journal.journal)
        return failed(journal.unavailable + " ; rien n'a été retiré");
    ChangeOptions change;
    change.remedy = restore_remedy(port, name_port);
    change.silence_check = awaits_firmware_check(connector, port, flash_remedy(port, name_port));
    // Atomic because it is written from the approval callback and read back here after
    // remove_sound returns.
    std::atomic<bool> needs_yes = false;
    auto done =
        remove_sound(connector, port, *journal.journal, *options.sound, change_progress(report),
                     approval(options.yes, report, needs_yes), change);
    if (!done) {
        if (needs_yes) {
            print(stderr, usage_error(Verb::Remove, done.error()).text);
            return EXIT_USAGE;
        }
        return failed(done.error());
    }
    report.result(change_result_lines(*done));
    return EXIT_OK;
}

}  // namespace tovexa::app
