#pragma once
// The options of the headless verbs.

#include <optional>
#include <span>
#include <string>

#include "app/cli/headless.h"
#include "common/result.h"

namespace tovexa::app {

struct HeadlessOptions {
    std::optional<std::string> port;
    std::optional<std::string> file;  // write
    bool json = false;                // info
    bool yes = false;                 // format
};

// The usage line of the verb when the arguments do not fit it.
Result<HeadlessOptions> parse_headless_options(Verb verb, std::span<const char* const> arguments);
std::string usage_of(Verb verb);

}  // namespace tovexa::app
