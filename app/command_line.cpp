#include "app/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/application_operations.h"
#include "app/cli/headless.h"
#include "app/cli/nearest_verb.h"
#include "app/connector.h"
#include "app/controller/display_check.h"
#include "app/controller/run_application.h"
#include "app/ports/ports_report.h"
#include "app/ports/report_file.h"
#include "app/standard_streams.h"
#include "app/trace_session.h"
#include "app/version.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

enum class Mode { PortsReport, Help, Version, Headless, Window, UnknownVerb, NoSuchFile };

bool names_a_file(const char* path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// A word with a slash or a dot was meant as a path: no verb has either.
bool looks_like_a_path(std::string_view word) {
    return word.find_first_of("/.") != std::string_view::npos;
}

// Only the first argument chooses among help, version, the verbs and a file
// to open. A first argument that starts with a dash and is none of ours
// opens the window: the system may pass options of its own.
Mode choose_mode(std::span<const char* const> arguments) {
    if (wants_ports_report(arguments))
        return Mode::PortsReport;
    if (arguments.size() < 2)
        return Mode::Window;
    const std::string_view first = arguments[1];
    if (first == "--help" || first == "-h")
        return Mode::Help;
    if (first == "--version")
        return Mode::Version;
    if (verb_named(first))
        return Mode::Headless;
    if (first.starts_with('-'))
        return Mode::Window;
    if (names_a_file(arguments[1]))
        return Mode::Window;
    return looks_like_a_path(first) ? Mode::NoSuchFile : Mode::UnknownVerb;
}

// Whether `argument` is one of the verb's options that takes the next
// argument as its value, as the verb's parser reads it: one or two dashes,
// no "=value" of its own.
bool takes_a_value(Verb verb, std::string_view argument) {
    if (!argument.starts_with('-') || argument.find('=') != std::string_view::npos)
        return false;
    const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    const auto& options = entry_of(verb).options;
    return std::any_of(options.begin(), options.end(), [name](const OptionEntry& option) {
        return option.value_name != nullptr && name == option.name;
    });
}

int usage_error(const std::string& text) {
    (void)write_all(STDERR_FILENO, text + "\n");
    return EXIT_USAGE;
}

int print_and_succeed(std::string_view text) {
    std::string line(text);
    if (!line.ends_with('\n'))
        line += '\n';
    std::fputs(line.c_str(), stdout);
    return with_standard_output_checked(EXIT_SUCCESS);
}

// `audio_file` (empty for none) is chosen as a drop would choose it.
int run_window(const std::string& audio_file) {
    if (display_missing(std::getenv)) {
        (void)write_all(STDERR_FILENO, std::string(NO_DISPLAY_TEXT) + "\n");
        return EXIT_FAILURE;
    }
    auto trace = TraceSession::from_environment();
    if (!trace) {
        (void)write_all(STDERR_FILENO, "Erreur : " + trace.error() + "\n");
        return EXIT_FAILURE;
    }
    auto connector = application_connector();
    if (!connector) {
        (void)write_all(STDERR_FILENO, "Erreur : " + connector.error() + "\n");
        return EXIT_FAILURE;
    }
    auto status = run_application(application_operations(trace->wrap(*connector)), audio_file);
    if (status)
        return EXIT_SUCCESS;
    const std::string message = "Erreur : " + status.error() + "\n";
    (void)write_all(STDERR_FILENO, message);
    return EXIT_FAILURE;
}

}  // namespace

bool wants_ports_report(std::span<const char* const> arguments) {
    const auto is_the_word = [](const char* argument) {
        return argument != nullptr && std::strcmp(argument, LIST_PORTS_ARGUMENT) == 0;
    };
    if (arguments.empty())
        return false;
    if (is_the_word(arguments[0]))
        return true;
    const std::optional<Verb> verb =
        arguments.size() > 1 && arguments[1] != nullptr ? verb_named(arguments[1]) : std::nullopt;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == nullptr)
            continue;
        const std::string_view argument = arguments[i];
        // What follows "--" are names, whatever they look like.
        if (argument == "--")
            return false;
        if (is_the_word(arguments[i]))
            return true;
        // `-o --list-ports` names a file, `--port --list-ports` a port.
        if (verb && takes_a_value(*verb, argument))
            ++i;
    }
    return false;
}

int run_command_line(int argc, char** argv) {
    const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    const Mode mode = choose_mode(arguments);
    // `--help | head` may end quietly as other tools do; a verb may not.
    prepare_standard_streams(mode == Mode::Headless);
    switch (mode) {
        case Mode::PortsReport:
            return run_ports_report();
        case Mode::Help:
            return print_and_succeed(program_help());
        case Mode::Version:
            return print_and_succeed(version_line());
        case Mode::Headless: {
            // A file size limit (`ulimit -f`) met by an output or a trace then
            // fails that write, said and cleaned up as a full disk is, instead
            // of ending the process with the file half-written beside its
            // destination.
            std::signal(SIGXFSZ, SIG_IGN);
            auto connector = application_connector();
            if (!connector)
                return usage_error("Erreur : " + connector.error());
            return run_headless(*verb_named(arguments[1]), arguments.subspan(2), *connector);
        }
        case Mode::UnknownVerb:
            return usage_error(unknown_verb_text(arguments[1]));
        case Mode::NoSuchFile:
            return usage_error("Erreur : « " + with_controls_escaped(arguments[1]) +
                               " » ne nomme aucun fichier — tovexa --help");
        case Mode::Window:
            break;
    }
    const bool with_file =
        arguments.size() >= 2 && !std::string_view(arguments[1]).starts_with('-');
    return run_window(with_file ? arguments[1] : "");
}

}  // namespace tovexa::app
