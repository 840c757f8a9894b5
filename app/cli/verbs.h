#pragma once
// What the command line offers: the verbs, their operands and options, and
// the French help built from them. The parser and the help read the same
// table, so an option cannot be accepted without being described.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovexa::app {

enum class Verb { Info, Format, Write, Flash, Doctor, Convert };

struct OptionEntry {
    const char* name;        // without its dashes; one letter is a short option
    const char* value_name;  // nullptr for a flag
    const char* description;
    bool required = false;    // the verb cannot run without it: shown bare in its usage
    bool repeatable = false;  // may be given several times: "…" after it in the usage
    bool in_usage = true;     // false: described in the help only, to keep the usage short
};

struct VerbEntry {
    Verb verb;
    const char* name;
    const char* operands;  // "FICHIER", or "" when the verb takes none
    const char* summary;
    std::vector<OptionEntry> options;
};

const std::vector<VerbEntry>& verb_table();
// The option as it is typed: "-o", "--port".
std::string option_flag(const OptionEntry& option);
const VerbEntry& entry_of(Verb verb);
std::optional<Verb> verb_named(std::string_view word);

// "Usage : tovexa format [--port PORT] --yes"
std::string usage_of(Verb verb);
// `tovexa VERB --help`
std::string verb_help(Verb verb);
// `tovexa --help`
std::string program_help();

}  // namespace tovexa::app
