#include "app/cli/headless.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/board_reading.h"
#include "app/cli/headless_options.h"
#include "app/cli/info_json.h"
#include "app/cli/many_boards.h"
#include "app/discovery.h"
#include "app/doctor/findings.h"
#include "app/doctor/open_check.h"
#include "app/doctor/read_snapshot.h"
#include "app/ports/identify.h"
#include "app/ports/list_ports.h"
#include "app/trace_session.h"
#include "audio/audio_file.h"
#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "audio/sound_selection.h"
#include "audio/wav_output.h"
#include "board/board_display.h"
#include "board/operations.h"
#include "board/sound_fit.h"
#include "board/upload_sound.h"
#include "firmware/firmware_job.h"
#include "firmware/firmware_summary.h"

namespace tovexa::app {
namespace {

void print(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int failed(const std::string& text) {
    print(stderr, "Erreur : " + text);
    return EXIT_FAILED;
}

// A bar on a terminal, one line per percentage when standard error is a
// file or a pipe.
void show_percent(std::uint8_t percent) {
    if (isatty(STDERR_FILENO)) {
        constexpr int width = 30;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\rÉcriture du son [%s%s] %3u %%", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), percent);
        if (percent == 100)
            std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "%u %%\n", percent);
    }
    std::fflush(stderr);
}

// One board, printed as the single-board commands always did: steps and
// progress on standard error, results on standard output.
class PlainReport final : public BoardReport {
public:
    void progress(const std::string& text) override { print(stderr, text); }
    void percent(std::uint8_t percent) override { show_percent(percent); }
    void notice(const std::string& text) override { print(stderr, text); }
    void result(const std::vector<std::string>& lines) override {
        for (const std::string& line : lines)
            print(stdout, line);
    }
    void name_board(const std::string&) override {}
};

// The ports to work on: those named with --port, every TOVEX with --all,
// else the one discovery picks. None after saying why.
std::vector<std::string> choose_ports(const HeadlessOptions& options) {
    if (!options.ports.empty())
        return options.ports;
    auto listed = list_ports();
    const Discovery found = discover_port(listed ? *listed : std::vector<PortEntry>{});
    if (const auto* port = std::get_if<FoundPort>(&found)) {
        if (options.all)
            return port->port_names;
        return {port->port_names.front()};
    }
    print(stderr, "Erreur : " + std::get<NoPort>(found).status_text);
    return {};
}

// The records that `info --json` prints once every board is done.
class Records {
public:
    void keep(const std::string& port, board::BoardInfo info) {
        std::lock_guard lock(mutex_);
        records_.insert_or_assign(port, std::move(info));
    }
    const board::BoardInfo* find(const std::string& port) const {
        const auto it = records_.find(port);
        return it == records_.end() ? nullptr : &it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, board::BoardInfo> records_;
};

BoardTask info_task(const serial::Connector& connector, Records* json) {
    return [&connector, json](const std::string& port, BoardReport& report) -> Status {
        auto info = read_board(connector, port);
        if (!info)
            return std::move(info).take_error();
        report.name_board(info->serial);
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

BoardTask format_task(const serial::Connector& connector) {
    return [&connector](const std::string& port, BoardReport& report) -> Status {
        report.progress("Formatage de la mémoire…");
        auto formatted = format_board(connector, port);
        if (!formatted)
            return std::move(formatted).take_error();
        report.name_board(formatted->serial);
        report.result({"Opération terminée avec succès."});
        return {};
    };
}

audio::ConversionOptions conversion_options(const HeadlessOptions& options) {
    audio::ConversionOptions conversion;
    conversion.normalize = options.normalize;
    conversion.trim_silence = options.trim_silence;
    if (options.start || options.end) {
        conversion.range = audio::SampleRange{
            audio::samples_at(options.start.value_or(0.0)),
            options.end ? std::optional(audio::samples_at(*options.end)) : std::nullopt};
    }
    // Only the fades asked for: the command line's cuts are exact.
    conversion.fades = {audio::samples_at(options.fade_in), audio::samples_at(options.fade_out)};
    return conversion;
}

using Samples = std::vector<std::int16_t>;

// With --start or --end the sound is decoded whole once, up to the
// ten-minute limit whatever a board's free memory, and the part is checked
// against it before any board is touched: a part the sound cannot give is a
// usage error. Nothing when no part was asked for.
Result<std::optional<Samples>> decode_part(Verb verb, const HeadlessOptions& options,
                                           bool& usage) {
    const audio::ConversionOptions conversion = conversion_options(options);
    if (!conversion.range)
        return std::optional<Samples>();
    auto whole = audio::decode_audio_file(*options.file);
    if (!whole)
        return std::move(whole).take_error();
    if (auto problem = audio::range_problem(*conversion.range, whole->size())) {
        usage = true;
        return usage_error(verb, *problem);
    }
    auto part = audio::convert_decoded(std::move(*whole), conversion);
    if (!part)
        return std::move(part).take_error();
    if (auto refused = audio::refuse_empty_sound(*part); !refused)
        return std::move(refused).take_error();
    return std::optional<Samples>(std::move(*part));
}

// The board is read first, on the link the write then uses: decoding stops
// once the sound cannot fit in its free memory, and the window's rules are
// checked against that record before any byte of the sound reaches the port;
// a reading afterwards confirms the sound. Each board decodes for itself,
// since each has its own free memory; a part decoded beforehand (`part`) is
// the same for every board.
BoardTask write_task(const serial::Connector& connector, const HeadlessOptions& options,
                     const std::optional<Samples>& part) {
    return [&connector, &options, &part](const std::string& port, BoardReport& report) -> Status {
        board::WriteSteps steps;
        steps.board_read = [&report](const board::BoardInfo& record) {
            report.name_board(record.serial);
        };
        steps.sound_measured = [&report](const board::SoundFit& fit) {
            report.notice(board::duration_line(fit));
        };
        steps.writing = [&report] { report.progress("Écriture du son…"); };
        steps.percent = [&report](std::uint8_t value) { report.percent(value); };
        steps.silent_board = awaits_firmware_check(connector, port);
        auto written = board::read_and_upload_sound(connector, port, *options.file,
                                                    conversion_options(options), steps, {},
                                                    part ? &*part : nullptr);
        if (!written)
            return std::move(written).take_error();
        report.result({"Son écrit avec succès."});
        return {};
    };
}

// What the board would play, as a WAV file; no port is involved.
int run_convert(const HeadlessOptions& options, const std::optional<Samples>& part) {
    auto samples = part ? Result<Samples>(*part)
                        : audio::decode_audio_file(*options.file, conversion_options(options));
    if (!samples)
        return failed(samples.error());
    if (auto refused = audio::refuse_empty_sound(*samples); !refused)
        return failed(refused.error());
    const std::vector<std::int16_t> played = audio::board_playback(std::move(*samples));
    const Status written = *options.output == "-" ? audio::write_wav_stream(played, STDOUT_FILENO)
                                                  : audio::write_wav_file(played, *options.output);
    if (!written)
        return failed(written.error());
    return EXIT_OK;
}

// One image, read and checked once, for every board.
BoardTask flash_task(const serial::Connector& connector, const firmware::ImageFile& file,
                     const firmware::LoadedImage& image) {
    return [&connector, &file, &image](const std::string& port, BoardReport& report) -> Status {
        report.progress("Ouverture du port…");
        const auto progress = [&report](unsigned done, unsigned total) {
            report.progress("Programmation " + std::to_string(done) + "/" + std::to_string(total) +
                            "…");
        };
        const auto notice = [&report](const std::string& text) { report.notice(text); };
        if (auto status = firmware::flash_image(connector, port, progress, file, image, notice);
            !status)
            return status;
        report.result({"Programmation terminée avec succès."});
        return {};
    };
}

int run_one(const std::string& port, const BoardTask& task, const Records* json) {
    PlainReport report;
    if (auto done = task(port, report); !done)
        return failed(done.error());
    if (json)
        std::fputs(board_info_json(port, *json->find(port)).c_str(), stdout);
    return EXIT_OK;
}

int run_many(const std::vector<std::string>& ports, const BoardTask& task, const Records* json,
             const serial::Connector& connector) {
    const std::vector<BoardOutcome> outcomes =
        run_on_boards(ports, task, {stdout, stderr, connector.clock});
    // With JSON, standard output holds the array alone.
    std::fputs(boards_summary(outcomes).c_str(), json ? stderr : stdout);
    if (json) {
        std::vector<BoardRecord> records;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const board::BoardInfo* info = json->find(ports[i]);
            records.push_back(
                {ports[i], info ? Result<board::BoardInfo>(*info)
                                : Result<board::BoardInfo>(fail(outcomes[i].status.error()))});
        }
        std::fputs(boards_json(records).c_str(), stdout);
    }
    std::fflush(stdout);
    const bool all_done = std::all_of(outcomes.begin(), outcomes.end(),
                                      [](const BoardOutcome& o) { return o.status.ok(); });
    return all_done ? EXIT_OK : EXIT_FAILED;
}

// One line per check; fails, like the other verbs, with "Erreur : …" when
// the TOVEX cannot be opened.
int run_doctor(const serial::Connector& connector) {
    auto listed = list_ports();
    const std::vector<PortEntry> ports = listed ? *listed : std::vector<PortEntry>{};
    for (const doctor::Finding& finding : doctor::diagnose(doctor::read_system_snapshot(ports)))
        print(stdout, doctor::finding_line(finding));
    const doctor::Finding opening = doctor::check_opening(connector, ports);
    print(stdout, doctor::finding_line(opening));
    if (opening.severity != doctor::Severity::Ok)
        return failed(opening.text);
    // The port works; the board behind it may still have no code to run.
    const auto tovex = find_programmer_port(ports);
    if (tovex && awaits_firmware(connector, tovex->port_name)) {
        const doctor::Finding waiting{doctor::Severity::Problem,
                                      awaits_firmware_text(REMEDY_COMMAND_LINE)};
        print(stdout, doctor::finding_line(waiting));
        return failed(waiting.text);
    }
    return EXIT_OK;
}

int run_verb(Verb verb, std::span<const char* const> arguments,
             const serial::Connector& untraced) {
    auto options = parse_headless_options(verb, arguments);
    if (!options) {
        print(stderr, options.error());
        return EXIT_USAGE;
    }
    if (options->help) {
        std::fputs(verb_help(verb).c_str(), stdout);
        return EXIT_OK;
    }
    if (verb == Verb::Format && !options->yes) {
        print(stderr,
              "Le formatage efface définitivement tous les sons du bruiteur : "
              "relancez avec --yes pour confirmer.");
        return EXIT_USAGE;
    }
    // Before decoding: replacing the input would lose it before it is read.
    if (verb == Verb::Convert) {
        if (auto apart =
                audio::refuse_output_over_input(*options->file, *options->output, STDOUT_FILENO);
            !apart)
            return failed(apart.error());
    }
    bool usage = false;
    auto part = verb == Verb::Write || verb == Verb::Convert
                    ? decode_part(verb, *options, usage)
                    : Result<std::optional<Samples>>(std::nullopt);
    if (!part) {
        if (usage) {
            print(stderr, part.error());
            return EXIT_USAGE;
        }
        return failed(part.error());
    }
    if (verb == Verb::Convert)
        return run_convert(*options, *part);
    // Opened before any port; says when the run ends if it could not be
    // written whole.
    TraceSession trace;
    if (options->trace) {
        auto opened = TraceSession::open(*options->trace, {options->file, options->image});
        if (!opened)
            return failed(opened.error());
        trace = std::move(*opened);
    }
    const serial::Connector connector = trace.wrap(untraced);
    if (verb == Verb::Doctor)
        return run_doctor(connector);
    const std::vector<std::string> ports = choose_ports(*options);
    if (ports.empty())
        return EXIT_FAILED;
    // A file that cannot even be opened never restarts a board.
    if (verb == Verb::Write) {
        if (auto source = audio::FileSource::open(*options->file); !source)
            return failed(source.error());
    }
    // One image for every board, read and checked before any port is opened.
    Result<firmware::LoadedImage> image = firmware::LoadedImage{};
    if (verb == Verb::Flash) {
        image = firmware::load_image(options->image);
        if (!image)
            return failed(image.error());
        print(stderr, firmware::firmware_line(options->image, image->text));
    }

    Records records;
    Records* json = options->json ? &records : nullptr;
    BoardTask task;
    switch (verb) {
        case Verb::Info:
            task = info_task(connector, json);
            break;
        case Verb::Format:
            task = format_task(connector);
            break;
        case Verb::Write:
            task = write_task(connector, *options, *part);
            break;
        case Verb::Flash:
            task = flash_task(connector, options->image, *image);
            break;
        case Verb::Doctor:
        case Verb::Convert:
            break;
    }
    if (!options->all && ports.size() == 1)
        return run_one(ports.front(), task, json);
    return run_many(ports, task, json, connector);
}

}  // namespace

int with_standard_output_checked(int status) {
    // Lines are flushed as they are printed, so a failure may be long past:
    // the stream's error flag keeps it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    print(stderr, std::string("Erreur : ") + TEXT_STANDARD_OUTPUT_LOST);
    return status == EXIT_OK ? EXIT_FAILED : status;
}

int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector) {
    return with_standard_output_checked(run_verb(verb, arguments, connector));
}

}  // namespace tovexa::app
