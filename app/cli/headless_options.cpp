#include "app/cli/headless_options.h"

#include <string_view>

namespace tovexa::app {

std::string usage_of(Verb verb) {
    switch (verb) {
        case Verb::Info:
            return "Usage : tovexa info [--port PORT] [--json]";
        case Verb::Format:
            return "Usage : tovexa format [--port PORT] --yes";
        case Verb::Write:
            return "Usage : tovexa write FICHIER [--port PORT]";
        case Verb::Flash:
            return "Usage : tovexa flash [--port PORT]";
    }
    return {};
}

Result<HeadlessOptions> parse_headless_options(Verb verb, std::span<const char* const> arguments) {
    HeadlessOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--port") {
            if (i + 1 >= arguments.size() || options.port)
                return fail(usage_of(verb));
            options.port = arguments[++i];
        } else if (argument.starts_with("--port=") && !options.port) {
            options.port = std::string(argument.substr(7));
        } else if (argument == "--json" && verb == Verb::Info) {
            options.json = true;
        } else if (argument == "--yes" && verb == Verb::Format) {
            options.yes = true;
        } else if (verb == Verb::Write && !options.file && !argument.starts_with("--")) {
            options.file = std::string(argument);
        } else {
            return fail(usage_of(verb));
        }
    }
    if (options.port && options.port->empty())
        return fail(usage_of(verb));
    if (verb == Verb::Write && !options.file)
        return fail(usage_of(verb));
    return options;
}

}  // namespace tovexa::app
