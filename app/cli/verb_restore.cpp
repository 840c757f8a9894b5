/*
 * Runs the restore verb. When --from-file is given, that file is checked and read whole first; the
 * trace, the connector and the ports follow. Each board task opens its own journal and restores
 * either the file's set or, through restore_sounds, the one named by options.from. It uses the
 * same remedy, silence check, progress and approval wiring as remove. Several ports or --all go
 * through run_on_ports; a single port runs the task directly, so that needs_yes can turn its
 * failure into a usage error.
 */
#include <sys/stat.h>

#include <atomic>

#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"

namespace tovexa::app {
namespace {

// Each board on its own thread, with its own journal: the same set for
// every one with --from or a file, each its own otherwise.
BoardTask restore_task(const serial::Connector& connector, const HeadlessOptions& options,
                       const std::optional<journal::ExportedSet>& file_set, bool name_port,
                       std::atomic<bool>& needs_yes) {
    // options, file_set and needs_yes are held by reference and live in run_restore for as long as
    // the task can run; needs_yes is atomic because tasks on several boards may set it.
    return [&connector, &options, &file_set, name_port, &needs_yes](const std::string& port,
                                                                    BoardReport& report) -> Status {
        AppJournal journal = open_journal_for(report);
        if (!journal.journal)
            return fail(journal.unavailable + " ; rien n'a été écrit");
        ChangeOptions change;
        change.remedy = restore_remedy(port, name_port);
        change.silence_check =
            awaits_firmware_check(connector, port, flash_remedy(port, name_port));
        const ChangeProgress progress = change_progress(report);
        const ChangeApproval approve = approval(options.yes, report, needs_yes);
        // A set read from a file takes precedence over options.from.
        auto done = file_set ? restore_from_file(connector, port, *journal.journal, *file_set,
                                                 progress, approve, change)
                             : restore_sounds(connector, port, *journal.journal, options.from,
                                              progress, approve, change);
        if (!done)
            return std::move(done).take_error();
        report.result(change_result_lines(*done));
        return {};
    };
}

// A named pipe would block the opening, a device would be read for ever:
// an exported set is a file.
Result<journal::ExportedSet> read_exported(const std::string& file) {
    struct stat info {};
    // Only a path that exists and is not a regular file is refused here, with a directory named as
    // such; a failed stat, such as a missing file, falls through to read_set_file and its own
    // error.
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return fail(
            "le fichier " + file + " ne peut pas être lu : " +
            (S_ISDIR(info.st_mode) ? "c'est un dossier" : "ce n'est pas un fichier ordinaire"));
    return journal::read_set_file(file);
}

}  // namespace

int run_restore(const HeadlessOptions& options, const serial::Connector& untraced) {
    // The file is read whole before any board is touched.
    std::optional<journal::ExportedSet> file_set;
    if (options.from_file) {
        auto read = read_exported(*options.from_file);
        if (!read)
            return failed(read.error());
        file_set = std::move(*read);
    }
    auto trace = open_trace(options, {options.from_file});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed(ports.error());
    std::atomic<bool> needs_yes = false;
    const BoardTask task =
        restore_task(connector, options, file_set, remedy_names_port(options), needs_yes);
    // On this path a needed confirmation is reported by each board as an ordinary failure; only
    // the single-port path below checks needs_yes.
    if (options.all || ports->size() > 1)
        return run_on_ports(*ports, options.all, task, connector, nullptr);
    PlainReport report;
    if (auto done = task(ports->front(), report); !done) {
        if (needs_yes) {
            print(stderr, usage_error(Verb::Restore, done.error()).text);
            return EXIT_USAGE;
        }
        return failed(done.error());
    }
    return EXIT_OK;
}

}  // namespace tovexa::app
