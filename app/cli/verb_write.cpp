#include "app/board_reading.h"
#include "app/cli/board_runs.h"
#include "app/cli/cli_output.h"
#include "app/cli/headless.h"
#include "app/cli/sound_part.h"
#include "app/cli/verb_runs.h"
#include "audio/audio_file.h"
#include "board/board_display.h"
#include "board/sound_fit.h"
#include "board/upload_sound.h"

namespace tovexa::app {
namespace {

// The board is read first, on the link the write then uses: decoding stops
// once the sound cannot fit in its free memory, and the window's rules are
// checked against that record before any byte of the sound reaches the port;
// a reading afterwards confirms the sound. Each board decodes for itself,
// since each has its own free memory; a part decoded beforehand (`part`) is
// the same for every board.
BoardTask write_task(const serial::Connector& connector, const HeadlessOptions& options,
                     const std::optional<Samples>& part, bool name_port) {
    return [&connector, &options, &part, name_port](const std::string& port,
                                                    BoardReport& report) -> Status {
        board::WriteSteps steps;
        steps.board_read = [&report](const board::BoardInfo& record) {
            report.name_board(record.serial);
        };
        steps.sound_measured = [&report](const board::SoundFit& fit) {
            report.notice(board::duration_line(fit));
        };
        steps.writing = [&report] { report.progress("Écriture du son…"); };
        steps.percent = [&report](std::uint8_t value) { report.percent(value); };
        steps.silent_board = awaits_firmware_check(connector, port, flash_remedy(port, name_port));
        auto written = board::read_and_upload_sound(connector, port, *options.file,
                                                    conversion_options(options), steps, {},
                                                    part ? &*part : nullptr);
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
    return run_on_ports(*ports, options.all,
                        write_task(connector, options, *part.samples, remedy_names_port(options)),
                        connector, nullptr);
}

}  // namespace tovexa::app
