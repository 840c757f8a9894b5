/*
 * Exports the last known set of sounds of one board from the journal to a file. It opens the
 * journal first, then settles the target file against the files that must be kept. The serial
 * number comes from --serial or from reading a board. The set is exported inside a signal guard,
 * and the result line comes first, followed by a line for each sound whose content the journal
 * does not hold.
 */
#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/export_target.h"
#include "app/cli/headless.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"
#include "common/removed_on_signal.h"
#include "common/utf8.h"
#include "sim/simulated_board.h"

namespace tovexa::app {
namespace {

std::vector<KeptFile> kept_files(const std::string& journal_path, const HeadlessOptions& options) {
    std::vector<KeptFile> kept;
    // The journal file and the two files beside it with the -wal and -shm suffixes.
    for (const char* suffix : {"", "-wal", "-shm"})
        kept.push_back({journal_path + suffix, "le carnet"});
    if (options.trace)
        kept.push_back({*options.trace, "la trace"});
    for (std::string& state : sim::simulated_state_files_from_environment())
        kept.push_back({std::move(state), "la mémoire d'un bruiteur simulé"});
    return kept;
}

// The board found as `info` finds it (or named with --port), read, its
// reading noted: its serial number.
Result<std::string> serial_of_board(const HeadlessOptions& options,
                                    const serial::Connector& untraced, journal::Journal& journal) {
    auto trace = open_trace(options, {options.output});
    if (!trace)
        return std::move(trace).take_error();
    const serial::Connector connector = trace->wrap(untraced);
    auto ports = choose_ports(options);
    if (!ports)
        return std::move(ports).take_error();
    // Only the first chosen port is read, even when several are chosen.
    const std::string& port = ports->front();
    auto info = read_board(connector, port, board::Listing::MayFail,
                           flash_remedy(port, remedy_names_port(options)));
    if (!info)
        return std::move(info).take_error();
    // Without a serial number the journal cannot be searched for this board.
    if (info->serial.empty())
        return fail(journal::NO_SERIAL_TEXT);
    // The reading is noted in the journal before any set is looked up.
    if (auto noted = journal.note_reading(*info); !noted)
        return std::move(noted).take_error();
    return info->serial;
}

}  // namespace

int run_export(const HeadlessOptions& options, const serial::Connector& untraced) {
    PlainReport report;
    AppJournal journal = open_journal_for(report);
    if (!journal.journal)
        return failed(journal.unavailable);
    auto target = export_target(*options.output, kept_files(journal.journal->path(), options));
    if (!target)
        return failed(target.error());
    // With --serial no board is opened and no trace is started.
    auto serial = options.serial ? Result<std::string>(*options.serial)
                                 : serial_of_board(options, untraced, *journal.journal);
    if (!serial)
        return failed(serial.error());
    // A failed lookup and a board with no set are told apart: the first is the journal's error,
    // the second the message below.
    auto set = journal.journal->last_known_set(*serial);
    if (!set)
        return failed(set.error());
    if (!*set)
        return failed("le carnet ne tient aucun son du bruiteur " + with_controls_escaped(*serial));
    {
        // Ctrl-C or a kill waits for the export's end: it leaves the file
        // whole or none, and no temporary file beside it.
        RemovedOnSignal held;
        // An early return still leaves the block, so the guard ends on failure as well as on
        // success.
        if (auto exported = journal.journal->export_set(**set, *target); !exported)
            return failed(exported.error());
    }
    std::size_t kept = 0;
    std::vector<std::string> lines;
    for (const journal::SoundRecord& sound : (*set)->sounds) {
        // Sounds whose content is kept are only counted; each of the others gets a line of its
        // own.
        if (sound.kept()) {
            ++kept;
            continue;
        }
        lines.push_back("Le son « " + with_controls_escaped(sound.stored_name) +
                        " » n'est pas dans le carnet : seul son nom est exporté.");
    }
    // The headline is inserted first only now, because the count is known only after the loop.
    lines.insert(lines.begin(), "Sons de " + with_controls_escaped(*serial) + " exportés dans " +
                                    with_controls_escaped(*options.output) + " : " +
                                    std::to_string(kept) + ".");
    report.result(lines);
    return EXIT_OK;
}

}  // namespace tovexa::app
