/*
 * Generates the bash completion lists from the verb table and splices them into the script
 * template in place of its single marker line. completion_table walks every verb once. It collects
 * the verb names, a case branch listing each verb's flags plus the help flags, and maps from each
 * value kind to the verbs whose operand has it and to the "verb --flag" pairs whose value has it.
 * kind_cases turns each of those maps into one case branch per kind.
 */
#include "app/cli/completion_script.h"

#include <map>
#include <vector>

#include "app/cli/verbs.h"

namespace tovexa::app {
namespace {

// The words the script's functions switch on; nothing for what takes no value.
const char* kind_word(ValueKind kind) {
    switch (kind) {
        case ValueKind::Port:
            return "port";
        case ValueKind::File:
            return "file";
        case ValueKind::HexFile:
            return "hex";
        case ValueKind::Seconds:
            return "seconds";
        case ValueKind::Text:
        // A sound-number operand completes like free text.
        case ValueKind::Sound:
            return "text";
        case ValueKind::None:
            break;
    }
    // ValueKind::None yields null, which the callers take as nothing to complete, leaving that
    // operand or option out of the kind maps.
    return nullptr;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

// `case` branches, one per kind, each listing its patterns.
std::string kind_cases(const std::map<std::string, std::vector<std::string>>& patterns) {
    std::string text;
    // std::map iterates kinds in sorted order, so the generated script comes out the same on every
    // run. For example, "file" with {"write", "convert"} gives "write | convert) echo file ;;".
    for (const auto& [kind, words] : patterns)
        text += "        " + joined(words, " | ") + ") echo " + kind + " ;;\n";
    return text;
}

}  // namespace

std::string completion_table() {
    std::vector<std::string> verbs;
    std::string options;
    std::map<std::string, std::vector<std::string>> operands;
    std::map<std::string, std::vector<std::string>> values;
    for (const VerbEntry& entry : verb_table()) {
        verbs.emplace_back(entry.name);
        std::vector<std::string> flags;
        for (const OptionEntry& option : entry.options) {
            flags.push_back(option_flag(option));
            if (const char* kind = kind_word(option.value))
                values[kind].push_back("\"" + std::string(entry.name) + " " + flags.back() + "\"");
        }
        // The help flags are appended to every verb's list but are given no value kind.
        for (const char* flag : verb_help_option().flags)
            flags.emplace_back(flag);
        options +=
            "        " + std::string(entry.name) + ") echo \"" + joined(flags, " ") + "\" ;;\n";
        if (const char* kind = kind_word(entry.operand))
            operands[kind].emplace_back(entry.name);
    }
    std::vector<std::string> program_flags;
    // The program's own flags fill the "" branch of _tovexa_options.
    for (const ProgramOption& option : program_options())
        program_flags.insert(program_flags.end(), option.flags.begin(), option.flags.end());

    return "# Made from the command line's table (app/cli/verbs.cpp) by tovexa_docs.\n"
           "_tovexa_verbs=\"" +
           joined(verbs, " ") +
           "\"\n\n"
           "# The options of a verb; with \"\", those of the program itself.\n"
           "_tovexa_options() {\n"
           "    case $1 in\n" +
           options + "        \"\") echo \"" + joined(program_flags, " ") +
           "\" ;;\n"
           "    esac\n"
           "}\n\n"
           "# What the operand of a verb is: file, or nothing.\n"
           "_tovexa_operand() {\n"
           "    case $1 in\n" +
           kind_cases(operands) +
           "    esac\n"
           "}\n\n"
           "# What the value of a verb's option is (\"write --port\"): port, file, hex,\n"
           "# seconds or text; nothing for a flag.\n"
           "_tovexa_value_kind() {\n"
           "    case \"$1 $2\" in\n" +
           kind_cases(values) +
           "    esac\n"
           "}\n";
}

std::optional<std::string> completion_script(std::string_view script) {
    const std::size_t at = script.find(COMPLETION_TABLE_LINE);
    // Both a missing marker and a second copy give nullopt. The second search starts one byte past
    // the first match.
    if (at == std::string_view::npos ||
        script.find(COMPLETION_TABLE_LINE, at + 1) != std::string_view::npos)
        return std::nullopt;
    // Only the marker line, its newline included, is replaced; the text before and after it is
    // kept byte for byte.
    return std::string(script.substr(0, at)) + completion_table() +
           std::string(script.substr(at + COMPLETION_TABLE_LINE.size()));
}

}  // namespace tovexa::app
