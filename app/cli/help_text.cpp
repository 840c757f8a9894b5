// The help a terminal shows, made from the verb table: filled to 79
// columns, descriptions in a column of their own.

#include <string>
#include <string_view>

#include "app/cli/verbs.h"

namespace tovexa::app {
namespace {

// Builds the terminal help texts from the verb table. usage_of gives one verb's synopsis.
// verb_help adds the verb's summary, an aligned option list and, when the verb takes seconds, a
// note on their forms. program_help lists every verb, program option, exit status and environment
// variable. All filling goes through wrap, which measures text with columns so that accented UTF-8
// text lines up, and help_line sets each left word at a two-space indent with its description
// starting at HELP_COLUMN.
constexpr std::size_t HELP_COLUMN = 22;
// Lines stop at 79 columns, but a single word wider than the space left still goes on one line,
// because wrap never splits a word.
constexpr std::size_t HELP_WIDTH = 79;

// Characters as a terminal counts them: UTF-8 continuation bytes take no column.
std::size_t columns(std::string_view text) {
    // Counts every byte except continuation bytes (10xxxxxx), so "é", which is two bytes, counts
    // as one column.
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Words of `text` filled to HELP_WIDTH from `column` on; lines after the
// first start at `indent`.
std::string wrap(std::string_view text, std::size_t column, std::size_t indent) {
    std::string out;
    bool first_word = true;
    while (!text.empty()) {
        // Splitting on single spaces means two spaces in a row give an empty word, which still
        // adds a space, so "a  b" comes out with both spaces kept.
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The first word never breaks, so each line holds at least one word. For example, at
        // column 75 a 4-column word needs 75 + 1 + 4 = 80 > 79, so it moves to a new line starting
        // at `indent`.
        if (!first_word && column + 1 + columns(word) > HELP_WIDTH) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first_word) {
            out += ' ';
            ++column;
        }
        out += word;
        column += columns(word);
        first_word = false;
    }
    return out;
}

std::string option_word(const OptionEntry& option) {
    std::string word = option_flag(option);
    if (option.value_name)
        word += std::string(" ") + option.value_name;
    return word;
}

std::string flags_word(const ProgramOption& option) {
    std::string word;
    for (const char* flag : option.flags)
        word += (word.empty() ? "" : ", ") + std::string(flag);
    return word;
}

// "  --port PORT         description", the description wrapped at the help column.
std::string help_line(const std::string& left, const char* description) {
    std::string line = "  " + left;
    // A left part that reaches column 20 or beyond puts its description on the next line at column
    // 22, so at least two spaces always separate the two. For example, "  --port PORT" is 13
    // columns and is padded with 9 spaces.
    if (columns(line) + 2 > HELP_COLUMN)
        line += "\n" + std::string(HELP_COLUMN, ' ');
    else
        line += std::string(HELP_COLUMN - columns(line), ' ');
    return line + wrap(description, HELP_COLUMN, HELP_COLUMN) + "\n";
}

std::string synopsis(const VerbEntry& entry) {
    std::string text = std::string("tovexa ") + entry.name;
    // operands is dereferenced, so it must point at a string, which is empty when the verb takes
    // none.
    if (*entry.operands)
        text += std::string(" ") + entry.operands;
    for (const OptionEntry& option : entry.options) {
        if (!option.in_usage)
            continue;
        // Required options appear bare and optional ones in brackets; a repeatable option gets an
        // ellipsis after the bracket, as in " [--port PORT]…".
        text += option.required ? " " : " [";
        text += option_word(option);
        if (!option.required)
            text += ']';
        if (option.repeatable)
            text += "…";
    }
    return text;
}

}  // namespace

std::string usage_of(Verb verb) {
    return "Usage : " + synopsis(entry_of(verb));
}

std::string verb_help(Verb verb) {
    const VerbEntry& entry = entry_of(verb);
    std::string text = usage_of(verb) + "\n\n" + wrap(entry.summary, 0, 0) + "\n\nOptions :\n";
    for (const OptionEntry& option : entry.options)
        text += help_line(option_word(option), option.description);
    // The verb's own help flags come last, after the options from the table.
    text += help_line(flags_word(verb_help_option()), verb_help_option().description);
    // Only verbs that take second values get the closing note on the forms those values may take.
    if (takes_seconds(entry))
        text += "\n" + wrap(std::string(SECONDS_NAME) + " : " + SECONDS_FORMS + ".", 0, 0) + "\n";
    return text;
}

std::string program_help() {
    std::string text = std::string("Usage : tovexa [") + WINDOW_OPERAND +
                       "]\n        tovexa VERBE [OPTIONS]\n\n" +
                       wrap(program_description(), 0, 0) + "\n\nVerbes :\n";
    for (const VerbEntry& entry : verb_table())
        text += "  " + synopsis(entry) + "\n      " + wrap(entry.summary, 6, 6) + "\n";
    text += "\nOptions :\n";
    for (const ProgramOption& option : program_options())
        text += help_line(flags_word(option), option.description);
    text += "\nCodes de sortie :\n";
    for (const ExitStatusEntry& status : exit_statuses())
        text += help_line(std::to_string(status.status), status.meaning);
    text += "\nEnvironnement :\n";
    for (const EnvironmentEntry& variable : environment_table())
        text += help_line(variable.name, variable.description);
    return text;
}

}  // namespace tovexa::app
