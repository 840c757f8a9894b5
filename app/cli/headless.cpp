#include "app/cli/headless.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/headless_options.h"
#include "app/cli/info_json.h"
#include "app/discovery.h"
#include "app/doctor/findings.h"
#include "app/doctor/open_check.h"
#include "app/doctor/read_snapshot.h"
#include "app/ports/list_ports.h"
#include "audio/audio_file.h"
#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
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

// The port given with --port, else the one discovery finds.
std::optional<std::string> choose_port(const HeadlessOptions& options) {
    if (options.port)
        return options.port;
    auto ports = list_ports();
    const Discovery found = discover_port(ports ? *ports : std::vector<PortEntry>{});
    if (const auto* port = std::get_if<FoundPort>(&found))
        return port->port_name;
    print(stderr, std::get<NoPort>(found).status_text);
    return std::nullopt;
}

int run_info(const std::string& port, bool json, const serial::Connector& connector) {
    auto info = board::read_board_info(connector, port);
    if (!info)
        return failed(info.error());
    if (json) {
        std::fputs(board_info_json(port, *info).c_str(), stdout);
        return EXIT_OK;
    }
    print(stdout, board::device_line(*info));
    print(stdout, board::memory_text(*info));
    for (const auto& entry : info->sound_entries)
        print(stdout, board::sound_line(entry));
    return EXIT_OK;
}

int run_format(const std::string& port, const serial::Connector& connector) {
    print(stderr, "Formatage de la mémoire…");
    if (auto formatted = board::format_board(connector, port); !formatted)
        return failed(formatted.error());
    print(stdout, "Opération terminée avec succès.");
    return EXIT_OK;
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

audio::ConversionOptions conversion_options(const HeadlessOptions& options) {
    audio::ConversionOptions conversion;
    conversion.normalize = options.normalize;
    conversion.trim_silence = options.trim_silence;
    return conversion;
}

// The board's record comes first: decoding stops once the sound cannot fit
// in its free memory, and the window's rules are checked against it before
// any byte of the write reaches the port. The write then checks them again
// on its own link and confirms the sound.
int run_write(const std::string& port, const HeadlessOptions& options,
              const serial::Connector& connector) {
    const std::string& file = *options.file;
    // A file that cannot even be opened never restarts the board.
    if (auto source = audio::FileSource::open(file); !source)
        return failed(source.error());
    auto before = board::read_board_info(connector, port);
    if (!before)
        return failed(before.error());
    auto samples = board::decode_for_board(file, conversion_options(options), &*before);
    if (!samples)
        return failed(samples.error());
    const std::vector<audio::SoundPage> pages = audio::pack_sound_pages(*samples);
    print(stderr, "Durée sur le bruiteur : " + board::pages_duration_text(pages.size()) +
                      " · place libre : " +
                      board::seconds_text(board::blocks_seconds(board::free_blocks(*before))) +
                      " s");
    if (auto fits = board::fit_status(board::sound_fit(*before, pages.size())); !fits)
        return failed(fits.error());
    print(stderr, "Écriture du son…");
    auto written =
        board::upload_pages(connector, port, board::sound_name_for(file), pages, show_percent);
    if (!written)
        return failed(written.error());
    print(stdout, "Son écrit avec succès.");
    return EXIT_OK;
}

// What the board would play, as a WAV file; no port is involved.
int run_convert(const HeadlessOptions& options) {
    auto samples = audio::decode_audio_file(*options.file, conversion_options(options));
    if (!samples)
        return failed(samples.error());
    const std::vector<std::int16_t> played = audio::board_playback(std::move(*samples));
    const Status written = *options.output == "-" ? audio::write_wav_stream(played, STDOUT_FILENO)
                                                  : audio::write_wav_file(played, *options.output);
    if (!written)
        return failed(written.error());
    return EXIT_OK;
}

int run_flash(const std::string& port, const std::optional<std::string>& image,
              const serial::Connector& connector) {
    print(stderr, firmware::firmware_line(image));
    print(stderr, "Ouverture du port…");
    const auto progress = [](unsigned done, unsigned total) {
        print(stderr, "Programmation " + std::to_string(done) + "/" + std::to_string(total) + "…");
    };
    const auto notice = [](const std::string& text) { print(stderr, text); };
    if (auto status = firmware::run_firmware_job(connector, port, progress, image, notice);
        !status) {
        return failed(status.error());
    }
    print(stdout, "Programmation terminée avec succès.");
    return EXIT_OK;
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
    return EXIT_OK;
}

}  // namespace

int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector) {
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
    if (verb == Verb::Convert)
        return run_convert(*options);
    if (verb == Verb::Doctor)
        return run_doctor(connector);
    const auto port = choose_port(*options);
    if (!port)
        return EXIT_FAILED;
    switch (verb) {
        case Verb::Info:
            return run_info(*port, options->json, connector);
        case Verb::Format:
            return run_format(*port, connector);
        case Verb::Write:
            return run_write(*port, *options, connector);
        case Verb::Flash:
            return run_flash(*port, options->image, connector);
        case Verb::Doctor:
        case Verb::Convert:
            break;
    }
    return EXIT_FAILED;
}

}  // namespace tovexa::app
