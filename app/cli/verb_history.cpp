/*
 * Runs the history verb along three paths. With --serial only the journal is read. With one port
 * and no --all the task runs directly on a PlainReport. Otherwise run_on_boards runs the task on
 * each port and prints a summary. In JSON mode the tasks keep their views in one HistoryRecords
 * keyed by port instead of printing them, and the JSON goes to standard output after the tasks
 * return. Every failure before any board is reached still writes a port-less failure JSON.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/history_view.h"
#include "app/cli/info_json.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

// The histories `--json` prints once every board is done.
class HistoryRecords {
public:
    // The mutex guards insertion from board tasks that may run at once; a second view for the same
    // port replaces the first.
    void keep(const std::string& port, HistoryView view) {
        std::lock_guard lock(mutex_);
        views_.insert_or_assign(port, std::move(view));
    }
    // Takes no lock: it is called only after the tasks have returned. It gives null for a port
    // whose task kept nothing, such as a task that failed.
    const HistoryView* find(const std::string& port) const {
        const auto it = views_.find(port);
        return it == views_.end() ? nullptr : &it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, HistoryView> views_;
};

// The board read as `info` reads it, the reading noted in the journal
// (pending records resolved), then what the journal knows of it.
BoardTask history_task(const serial::Connector& connector, HistoryRecords* json, bool name_port) {
    return [&connector, json, name_port](const std::string& port, BoardReport& report) -> Status {
        AppJournal journal = open_journal_for(report);
        // Without a journal there is no history to show, so the task fails before the board is
        // opened.
        if (!journal.journal)
            return fail(journal.unavailable);
        auto info =
            read_board(connector, port, board::Listing::MayFail, flash_remedy(port, name_port));
        if (!info)
            return std::move(info).take_error();
        report.name_board(info->serial);
        auto listed = journal.journal->note_reading(*info);
        if (!listed)
            return std::move(listed).take_error();
        std::optional<journal::BoardHistory> history;
        // A board that reports an empty serial gets no journal lookup; history stays empty and the
        // view is built from the reading alone.
        if (!info->serial.empty()) {
            auto found = journal.journal->history(info->serial);
            if (!found)
                return std::move(found).take_error();
            history = std::move(*found);
        }
        HistoryView view = history_of_reading(port, info->serial, std::move(*listed), history);
        // In JSON mode the view is kept for the final output and this board prints no result
        // lines.
        if (json)
            json->keep(port, std::move(view));
        else
            report.result(history_lines(view));
        return {};
    };
}

// With JSON, standard output still receives a failure object with no port; the text then goes
// through failed for standard error and the exit status.
int failed_before_boards(const HistoryRecords* json, const std::string& text) {
    if (json)
        std::fputs(failure_json(std::nullopt, text).c_str(), stdout);
    return failed(text);
}

// --serial: the journal alone, no board read.
int history_of_serial(const std::string& serial, HistoryRecords* json) {
    AppJournal journal = open_app_journal();
    if (journal.notice)
        print(stderr, WARNING_PREFIX + *journal.notice);
    if (!journal.journal)
        return failed_before_boards(json, journal.unavailable);
    auto history = journal.journal->history(serial);
    if (!history)
        return failed_before_boards(json, history.error());
    // The lookup succeeded but found nothing: an unknown serial is a failure, with control
    // characters in the serial escaped before it is printed.
    if (!*history)
        return failed_before_boards(
            json, "le carnet ne connaît pas le bruiteur " + with_controls_escaped(serial));
    const HistoryView view = history_of_journal(**history);
    if (json) {
        std::fputs(history_json(view).c_str(), stdout);
        return EXIT_OK;
    }
    for (const std::string& line : history_lines(view))
        print(stdout, line);
    return EXIT_OK;
}

// On success in JSON mode the find result is dereferenced unchecked, because a task that succeeded
// with json set has always kept a view under this port.
int history_of_one(const std::string& port, const BoardTask& task, const HistoryRecords* json) {
    PlainReport report;
    if (auto done = task(port, report); !done) {
        if (json)
            std::fputs(failure_json(port, done.error()).c_str(), stdout);
        return failed(done.error());
    }
    if (json)
        std::fputs(history_json(*json->find(port)).c_str(), stdout);
    return EXIT_OK;
}

int history_of_many(const std::vector<std::string>& ports, const BoardTask& task,
                    const HistoryRecords* json, const serial::Connector& connector) {
    // Outcomes come back indexed like ports, which the JSON loop below relies on to pair each port
    // with its status.
    const std::vector<BoardOutcome> outcomes =
        run_on_boards(ports, task, {stdout, stderr, connector.clock});
    // With JSON, standard output holds the array alone.
    std::fputs(boards_summary(outcomes).c_str(), json ? stderr : stdout);
    if (json) {
        std::vector<HistoryRecord> records;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const HistoryView* view = json->find(ports[i]);
            // A port with no kept view gets an error record that carries its own board's failure
            // text.
            records.push_back(
                {ports[i], view ? Result<HistoryView>(*view)
                                : Result<HistoryView>(fail(outcomes[i].status.error()))});
        }
        std::fputs(histories_json(records).c_str(), stdout);
    }
    std::fflush(stdout);
    // Any single failed board makes the whole run fail.
    const bool all_done = std::all_of(outcomes.begin(), outcomes.end(),
                                      [](const BoardOutcome& o) { return o.status.ok(); });
    return all_done ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int run_history(const HeadlessOptions& options, const serial::Connector& untraced) {
    HistoryRecords records;
    HistoryRecords* json = options.json ? &records : nullptr;
    if (options.serial)
        return history_of_serial(*options.serial, json);
    auto trace = open_trace(options, {});
    if (!trace)
        return failed_before_boards(json, trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed_before_boards(json, ports.error());
    const BoardTask task = history_task(connector, json, remedy_names_port(options));
    // A single port without --all skips the multi-board runner, so no summary is printed and a
    // JSON object is written rather than an array.
    if (!options.all && ports->size() == 1)
        return history_of_one(ports->front(), task, json);
    return history_of_many(*ports, task, json, connector);
}

}  // namespace tovexa::app
