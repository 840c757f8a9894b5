#include <cstdio>

#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/info_json.h"
#include "app/cli/journal_cli.h"
#include "app/cli/verb_runs.h"
#include "app/journal_ops/recorded_board.h"
#include "app/journal_ops/restore_offer.h"
#include "board/board_display.h"

namespace tovexa::app {
namespace {

BoardTask info_task(const serial::Connector& connector, InfoRecords* json, bool name_port) {
    return [&connector, json, name_port](const std::string& port, BoardReport& report) -> Status {
        // What `info` prints is a report of what the board holds: a listing
        // refused or never ended is no empty board.
        auto info =
            read_board(connector, port, board::Listing::Required, flash_remedy(port, name_port));
        if (!info)
            return std::move(info).take_error();
        report.name_board(info->serial);
        // Pending records of this board are resolved against its listing;
        // a board that holds less than its last known set is offered it back.
        AppJournal journal = open_journal_for(report);
        const JournalNotice warn = [&report](const std::string& text) {
            report.notice(WARNING_PREFIX + text);
        };
        note_reading(journal.get(), *info, warn);
        if (journal.journal) {
            auto offer = restore_offer(*journal.journal, *info);
            if (offer && *offer)
                report.notice(restore_offer_text(**offer, *info, restore_remedy(port, name_port)));
        }
        if (json) {
            json->keep(port, std::move(*info));
            return {};
        }
        std::vector<std::string> lines{board::device_line(*info), board::memory_text(*info)};
        for (const auto& entry : info->sound_entries)
            lines.push_back(board::sound_line(entry));
        report.result(lines);
        return {};
    };
}

// Before any board is reached: with --json, standard output still gets
// its JSON, an error without a port.
int failed_before_boards(const HeadlessOptions& options, const std::string& text) {
    if (options.json)
        std::fputs(failure_json(std::nullopt, text).c_str(), stdout);
    return failed(text);
}

}  // namespace

int run_info(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto trace = open_trace(options, {});
    if (!trace)
        return failed_before_boards(options, trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed_before_boards(options, ports.error());
    InfoRecords records;
    InfoRecords* json = options.json ? &records : nullptr;
    return run_on_ports(*ports, options.all, info_task(connector, json, remedy_names_port(options)),
                        connector, json);
}

}  // namespace tovexa::app
