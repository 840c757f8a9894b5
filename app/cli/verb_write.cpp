#include <filesystem>

#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/journal_cli.h"
#include "app/cli/sound_part.h"
#include "app/cli/verb_runs.h"
#include "app/journal_ops/recorded_board.h"
#include "audio/audio_file.h"
#include "board/board_display.h"
#include "board/sound_fit.h"
#include "board/upload_sound.h"
#include "journal/write_recorder.h"

namespace tovexa::app {
namespace {

// The board is read first, on the link the write then uses: decoding stops
// once the sound cannot fit in its free memory, and the window's rules are
// checked against that record before any byte of the sound reaches the port;
// a reading afterwards confirms the sound. Each board decodes for itself,
// since each has its own free memory; a part decoded beforehand (`part`) is
// the same for every board. Each board's thread keeps the journal on a
// connection of its own: the record made before the first byte, marked
// stored once the listing confirms it; the journal's failure is told, never
// the write's.
BoardTask write_task(const serial::Connector& connector, const HeadlessOptions& options,
                     const std::optional<Samples>& part, bool name_port,
                     const journal::Origin& origin) {
    return [&connector, &options, &part, name_port, &origin](const std::string& port,
                                                             BoardReport& report) -> Status {
        AppJournal journal = open_journal_for(report);
        journal::WriteRecorder recorder(journal.get(), origin, std::nullopt, journal.unavailable);
        board::WriteSteps steps;
        steps.board_read = [&report, &journal](const board::BoardInfo& record) {
            report.name_board(record.serial);
            note_reading(journal.get(), record);
        };
        steps.sound_measured = [&report](const board::SoundFit& fit) {
            report.notice(board::duration_line(fit));
        };
        steps.writing = [&report] { report.progress("Écriture du son…"); };
        steps.percent = [&report](std::uint8_t value) { report.percent(value); };
        steps.silent_board = awaits_firmware_check(connector, port, flash_remedy(port, name_port));
        // Told only for a sound that went out: a write refused before its
        // first byte recorded nothing, and lost nothing.
        bool sent = false;
        steps.observer = recorder.observer();
        steps.observer.before_first_byte =
            [&sent, record = steps.observer.before_first_byte](const board::SoundWrite& write) {
                sent = true;
                record(write);
            };
        auto written = board::read_and_upload_sound(connector, port, *options.file,
                                                    conversion_options(options), steps, {},
                                                    part ? &*part : nullptr);
        if (sent && recorder.failure())
            report.notice(WARNING_PREFIX + *recorder.failure());
        if (!written)
            return std::move(written).take_error();
        report.result({"Son écrit avec succès."});
        return {};
    };
}

}  // namespace

int run_write(const HeadlessOptions& options, const serial::Connector& untraced) {
    auto part = decode_part(Verb::Write, options);
    if (!part.samples)
        return part_failed(part);
    auto trace = open_trace(options, {options.file});
    if (!trace)
        return failed(trace.error());
    const serial::Connector connector = trace->wrap(untraced);
    const auto ports = choose_ports(options);
    if (!ports)
        return failed(ports.error());
    // A file that cannot even be opened never restarts a board.
    if (auto source = audio::FileSource::open(*options.file); !source)
        return failed(source.error());
    // Where the sound came from, the file's SHA-256 read once for every board.
    // The journal names the file as found from anywhere.
    journal::Origin origin = journal::file_origin(*options.file, conversion_options(options));
    std::error_code unknown;
    if (const auto absolute = std::filesystem::absolute(*options.file, unknown); !unknown)
        origin.source_path = absolute.lexically_normal().string();
    return run_on_ports(
        *ports, options.all,
        write_task(connector, options, *part.samples, remedy_names_port(options), origin),
        connector, nullptr);
}

}  // namespace tovexa::app
