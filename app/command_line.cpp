#include "app/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/application_operations.h"
#include "app/cli/headless.h"
#include "app/connector.h"
#include "app/controller/run_application.h"
#include "app/ports/ports_report.h"
#include "app/ports/report_file.h"
#include "app/trace_session.h"
#include "app/version.h"

namespace tovexa::app {
namespace {

enum class Mode { PortsReport, Help, Version, Headless, Window };

// Only the first argument chooses among help, version and the verbs; any
// other first argument still opens the window, as it always has.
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
    return Mode::Window;
}

int print_and_succeed(std::string_view text) {
    std::string line(text);
    if (!line.ends_with('\n'))
        line += '\n';
    std::fputs(line.c_str(), stdout);
    return with_standard_output_checked(EXIT_SUCCESS);
}

int run_window() {
    auto trace = TraceSession::from_environment();
    if (!trace) {
        (void)write_all(STDERR_FILENO, "Erreur : " + trace.error() + "\n");
        return EXIT_FAILURE;
    }
    auto status = run_application(application_operations(trace->wrap(application_connector())));
    if (status)
        return EXIT_SUCCESS;
    const std::string message = "Error: " + status.error() + "\n";
    (void)write_all(STDERR_FILENO, message);
    return EXIT_FAILURE;
}

}  // namespace

bool wants_ports_report(std::span<const char* const> arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return argument != nullptr && std::strcmp(argument, LIST_PORTS_ARGUMENT) == 0;
    });
}

int run_command_line(int argc, char** argv) {
    const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    switch (choose_mode(arguments)) {
        case Mode::PortsReport:
            return run_ports_report();
        case Mode::Help:
            return print_and_succeed(program_help());
        case Mode::Version:
            return print_and_succeed(version_line());
        case Mode::Headless:
            return run_headless(*verb_named(arguments[1]), arguments.subspan(2),
                                application_connector());
        case Mode::Window:
            break;
    }
    return run_window();
}

}  // namespace tovexa::app
