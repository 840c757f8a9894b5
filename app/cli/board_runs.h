#pragma once
// What the verbs that reach boards share: the trace opened before any port,
// the ports chosen, and one task run on one board or on several at once.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/headless_options.h"
#include "app/cli/many_boards.h"
#include "app/trace_session.h"
#include "board/board_info.h"
#include "common/result.h"
#include "serial/port_device.h"

namespace tovexa::app {

// The trace `--trace` names, or none; refuses one that names any of
// `read_files` (the sound, the image), which opening it would empty.
Result<TraceSession> open_trace(const HeadlessOptions& options,
                                const std::vector<std::optional<std::string>>& read_files);

// Those named with --port, every TOVEX with --all, else the one discovery
// picks; discovery's status text when there is none.
Result<std::vector<std::string>> choose_ports(const HeadlessOptions& options);

// Whether a remedy printed for one board names its port: with several TOVEX
// present, a command without --port reaches the first one found. Ports named
// with --port, or --all, count as several.
bool remedy_names_port(const HeadlessOptions& options);

// The records that `info --json` prints once every board is done.
class InfoRecords {
public:
    void keep(const std::string& port, board::BoardInfo info);
    const board::BoardInfo* find(const std::string& port) const;

private:
    std::mutex mutex_;
    std::map<std::string, board::BoardInfo> records_;
};

// `task` on the only port, or on every one at once (with --all or several
// --port) followed by their summary; with `json`, the records kept there are
// printed as JSON on standard output. Gives the exit status.
int run_on_ports(const std::vector<std::string>& ports, bool all, const BoardTask& task,
                 const serial::Connector& connector, const InfoRecords* json);

}  // namespace tovexa::app
