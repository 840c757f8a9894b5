#pragma once
// What the command line offers: the verbs, their operands and options, the
// program's own options, the environment it reads and its exit statuses.
// Everything that describes the command line is made from this table: the
// parser, the help (help_text.cpp), the manual page (man_page.h) and the
// bash completion (completion_script.h), so that an option cannot be
// accepted without being described and completed. A new verb, option or
// variable is one more entry in verbs.cpp.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovexa::app {

enum class Verb { Info, Format, Write, Flash, Doctor, Convert, History, Remove, Restore, Export };

// What an operand or an option's value is, so that the shell offers what
// fits and the manual page says how it is written.
enum class ValueKind {
    None,     // a flag, or a verb without operand
    Port,     // a serial port
    File,     // any file
    HexFile,  // an Intel HEX file
    Seconds,  // a time: SECONDS_FORMS
    Text,     // anything: nothing to offer
    Sound,    // a sound's number in the board's list, 1 to 3
};

struct OptionEntry {
    const char* name;                  // without its dashes; one letter is a short option
    const char* value_name = nullptr;  // nullptr for a flag
    ValueKind value = ValueKind::None;
    const char* description = "";
    bool required = false;    // the verb cannot run without it: shown bare in its usage
    bool repeatable = false;  // may be given several times: "…" after it in the usage
    bool in_usage = true;     // false: described in the help only, to keep the usage short
};

struct VerbEntry {
    Verb verb;
    const char* name;
    const char* operands = "";  // "FICHIER", or "" when the verb takes none
    ValueKind operand = ValueKind::None;
    const char* summary = "";
    std::vector<OptionEntry> options;
};

// An option of the program itself, before any verb: "-h, --help".
struct ProgramOption {
    std::vector<const char*> flags;
    const char* description;
};

struct EnvironmentEntry {
    const char* name;
    const char* description;
};

struct ExitStatusEntry {
    int status;
    const char* meaning;
};

// What the manual page's NAME line says after "tovexa -".
inline constexpr const char* PROGRAM_PURPOSE =
    "lit, écrit, formate et reprogramme le bruiteur Ravelle 24 V par le boîtier TOVEX";
// The file a first word names, opened in the window.
inline constexpr const char* WINDOW_OPERAND = "FICHIER";
// How a time is written (SECONDS_NAME of --start, --end and the fades).
inline constexpr const char* SECONDS_NAME = "S";
inline constexpr const char* SECONDS_FORMS =
    "un temps en secondes (12.5), en minutes et secondes, mm:ss.s (1:02.5), ou en heures, "
    "minutes et secondes, h:mm:ss (1:50:00), compté sur le son mélangé en mono à "
    "44\u00a0100\u00a0Hz";

const std::vector<VerbEntry>& verb_table();
// Every verb's -h and --help.
const ProgramOption& verb_help_option();
const std::vector<ProgramOption>& program_options();
const std::vector<EnvironmentEntry>& environment_table();
const std::vector<ExitStatusEntry>& exit_statuses();
// The paragraph that the program's help and the manual page open with.
const char* program_description();

// The option as it is typed: "-o", "--port".
std::string option_flag(const OptionEntry& option);
const VerbEntry& entry_of(Verb verb);
std::optional<Verb> verb_named(std::string_view word);
// True when one of the verb's options takes a time.
bool takes_seconds(const VerbEntry& entry);

// The terminal's help, from help_text.cpp.
// "Usage : tovexa format [--port PORT]… --yes"
std::string usage_of(Verb verb);
// `tovexa VERB --help`
std::string verb_help(Verb verb);
// `tovexa --help`
std::string program_help();

}  // namespace tovexa::app
