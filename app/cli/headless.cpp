/*
 * Entry point for the window-less verbs. run_verb parses the arguments after the verb, prints a
 * usage error or the verb's help, or dispatches through runner_of to the verb's run_* function.
 * run_headless then makes every exit status depend on standard output having taken all that was
 * printed.
 */
#include "app/cli/headless.h"

#include <cstdio>
#include <string>

#include "app/cli/cli_output.h"
#include "app/cli/headless_options.h"
#include "app/cli/verb_runs.h"

namespace tovexa::app {
namespace {

using VerbRunner = int (*)(const HeadlessOptions&, const serial::Connector&);

// Each Verb maps to its run_* function, all sharing the VerbRunner signature.
VerbRunner runner_of(Verb verb) {
    switch (verb) {
        case Verb::Info:
            return run_info;
        case Verb::Write:
            return run_write;
        case Verb::Convert:
            return run_convert;
        case Verb::Format:
            return run_format;
        case Verb::Flash:
            return run_flash;
        case Verb::Doctor:
            return run_doctor;
        case Verb::History:
            return run_history;
        case Verb::Remove:
            return run_remove;
        case Verb::Restore:
            return run_restore;
        case Verb::Export:
            return run_export;
    }
    return nullptr;
}

int run_verb(Verb verb, std::span<const char* const> arguments,
             const serial::Connector& connector) {
    auto options = parse_headless_options(verb, arguments);
    if (!options) {
        print(stderr, options.error());
        // A usage error exits with EXIT_USAGE (2), distinct from a failed operation's 1. The
        // message already carries the "Erreur :" prefix and the usage text from usage_error.
        return EXIT_USAGE;
    }
    if (options->help) {
        // Help wins over every other option and returns without touching a board.
        std::fputs(verb_help(verb).c_str(), stdout);
        return EXIT_OK;
    }
    return runner_of(verb)(*options, connector);
}

}  // namespace

int with_standard_output_checked(int status) {
    // Lines are flushed as they are printed, so a failure may be long past:
    // the stream's error flag keeps it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    print(stderr, std::string("Erreur : ") + TEXT_STANDARD_OUTPUT_LOST);
    // A verb that already failed keeps its own status; only a success is turned into EXIT_FAILED.
    return status == EXIT_OK ? EXIT_FAILED : status;
}

int run_headless(Verb verb, std::span<const char* const> arguments,
                 const serial::Connector& connector) {
    return with_standard_output_checked(run_verb(verb, arguments, connector));
}

}  // namespace tovexa::app
