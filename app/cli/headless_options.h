#pragma once
// The options of the headless verbs, parsed with QCommandLineParser from the
// verb table.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cli/verbs.h"
#include "common/result.h"

namespace tovexa::app {

struct HeadlessOptions {
    bool help = false;                  // -h / --help: the verb's help, nothing else is checked
    std::vector<std::string> ports;     // --port, in order, each once
    bool all = false;                   // --all: every TOVEX found
    std::optional<std::string> file;    // write, convert
    std::optional<std::string> image;   // flash: the maker's HEX file instead of the built-in one
    std::optional<std::string> output;  // convert: a path, or "-" for standard output
    bool json = false;                  // info, history
    bool yes = false;                   // format, remove, restore
    std::optional<std::string> serial;  // history, export: a board of the journal
    std::optional<std::string> from;    // restore: another board's set
    std::optional<std::string> from_file;  // restore: a set exported to a file
    std::optional<std::size_t> sound;      // remove: the sound's number, 1 to 3
    bool normalize = false;                // write, convert
    bool trim_silence = false;             // write, convert
    std::optional<std::string> trace;      // the verbs that open a port: the wire trace file
    // write, convert: --start and --end in seconds, checked to be in order;
    // --fade-in and --fade-out, 0 when not given.
    std::optional<double> start;
    std::optional<double> end;
    double fade_in = 0.0;
    double fade_out = 0.0;
};

// "Erreur : tovexa {verb} : {reason}" then the verb's usage line.
Error usage_error(Verb verb, const std::string& reason);

// `arguments` are those after the verb, as the bytes the process was given.
// A usage error gives the reason, then the verb's usage line.
Result<HeadlessOptions> parse_headless_options(Verb verb, std::span<const char* const> arguments);

}  // namespace tovexa::app
