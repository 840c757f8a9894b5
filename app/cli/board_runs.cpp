/*
 * Runs a per-board task over the ports a headless verb chose. choose_ports and remedy_names_port
 * both consult the port listing and discovery. run_on_ports sends a lone port to run_one, which
 * reports through a PlainReport, and several ports to run_on_boards followed by a summary. With a
 * JSON InfoRecords, the records kept there are printed as JSON on standard output once the runs
 * are done.
 */
#include "app/cli/board_runs.h"

#include <algorithm>
#include <cstdio>

#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/info_json.h"
#include "app/discovery.h"
#include "app/ports/list_ports.h"

namespace tovexa::app {
namespace {

int run_one(const std::string& port, const BoardTask& task, const InfoRecords* json) {
    PlainReport report;
    // On failure the JSON failure object still goes to standard output, while failed() prints the
    // error text to standard error.
    if (auto done = task(port, report); !done) {
        if (json)
            std::fputs(failure_json(port, done.error()).c_str(), stdout);
        return failed(done.error());
    }
    if (json)
        std::fputs(board_info_json(port, *json->find(port)).c_str(), stdout);
    return EXIT_OK;
}

int run_many(const std::vector<std::string>& ports, const BoardTask& task,
             const InfoRecords* json, const serial::Connector& connector) {
    // Outcomes come back indexed like ports, and the JSON loop below pairs outcomes[i] with
    // ports[i].
    const std::vector<BoardOutcome> outcomes =
        run_on_boards(ports, task, {stdout, stderr, connector.clock});
    // With JSON, standard output holds the array alone.
    std::fputs(boards_summary(outcomes).c_str(), json ? stderr : stdout);
    if (json) {
        std::vector<BoardRecord> records;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const board::BoardInfo* info = json->find(ports[i]);
            // A board with a kept record is reported from that record; otherwise it is reported
            // from its outcome's error.
            records.push_back(
                {ports[i], info ? Result<board::BoardInfo>(*info)
                                : Result<board::BoardInfo>(fail(outcomes[i].status.error()))});
        }
        std::fputs(boards_json(records).c_str(), stdout);
    }
    std::fflush(stdout);
    const bool all_done = std::all_of(outcomes.begin(), outcomes.end(),
                                      [](const BoardOutcome& o) { return o.status.ok(); });
    // A single failed board makes the whole run exit with EXIT_FAILED.
    return all_done ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

Result<TraceSession> open_trace(const HeadlessOptions& options,
                                const std::vector<std::optional<std::string>>& read_files) {
    if (!options.trace)
        return TraceSession{};
    return TraceSession::open(*options.trace, read_files);
}

Result<std::vector<std::string>> choose_ports(const HeadlessOptions& options) {
    // Ports given with --port are used as typed, without discovery.
    if (!options.ports.empty())
        return options.ports;
    auto listed = list_ports();
    // No « Détecter » button here: the remedy is the command line's own.
    const Discovery found =
        discover_port(listed ? *listed : std::vector<PortEntry>{}, NO_BOARD_TEXT_COMMAND_LINE);
    if (const auto* port = std::get_if<FoundPort>(&found)) {
        if (options.all)
            return port->port_names;
        // Without --all, only the first port discovery found is used.
        return std::vector<std::string>{port->port_names.front()};
    }
    return fail(std::get<NoPort>(found).status_text);
}

bool remedy_names_port(const HeadlessOptions& options) {
    if (!options.ports.empty() || options.all)
        return true;
    auto listed = list_ports();
    const Discovery found = discover_port(listed ? *listed : std::vector<PortEntry>{});
    const auto* port = std::get_if<FoundPort>(&found);
    // Two or more discovered TOVEX make the remedy name its port.
    return port != nullptr && port->port_names.size() > 1;
}

void InfoRecords::keep(const std::string& port, board::BoardInfo info) {
    // The lock is needed because tasks on several boards may keep records at once. find takes no
    // lock, so reading must wait until no keep call can still run.
    std::lock_guard lock(mutex_);
    // A second record for the same port replaces the first.
    records_.insert_or_assign(port, std::move(info));
}

const board::BoardInfo* InfoRecords::find(const std::string& port) const {
    const auto it = records_.find(port);
    return it == records_.end() ? nullptr : &it->second;
}

int run_on_ports(const std::vector<std::string>& ports, bool all, const BoardTask& task,
                 const serial::Connector& connector, const InfoRecords* json) {
    // --all takes the many-boards path even when one port is found, so the summary is still
    // printed.
    if (!all && ports.size() == 1)
        return run_one(ports.front(), task, json);
    return run_many(ports, task, json, connector);
}

}  // namespace tovexa::app
