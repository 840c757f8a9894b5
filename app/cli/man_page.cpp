/*
 * Builds the tovexa(1) page as one roff string. `roff_text` escapes every piece of text taken from
 * the verb table, the small helpers wrap flags in bold or italics and build hanging-tag
 * paragraphs, and `man_page` joins them in a fixed order: header, synopses, description, one
 * subsection per verb, then options, exit statuses, environment and files. Each verb is therefore
 * shown twice, first as a synopsis and then as a section with its options.
 */
#include "app/cli/man_page.h"

#include "app/cli/verbs.h"

namespace tovexa::app {
namespace {

// Two bytes in UTF-8; `roff_text` matches it as one unit before looking at single characters.
constexpr std::string_view NO_BREAK_SPACE = "\u00a0";
constexpr std::string_view OPENING_QUOTE = "«";
constexpr std::string_view CLOSING_QUOTE = "»";

// A space that French keeps with its neighbour: inside « », and before the
// two-part signs ":", ";", "?" and "!".
bool holds_to_neighbour(std::string_view text, std::size_t space) {
    // `space` indexes a character of `text`, so `space + 1` is at most the size and `after` is at
    // worst empty.
    const std::string_view after = text.substr(space + 1);
    // The quotes are multi-byte, so the test is on the text before the space and the text after
    // it, not on one neighbouring byte.
    return text.substr(0, space).ends_with(OPENING_QUOTE) || after.starts_with(CLOSING_QUOTE) ||
           after.starts_with(':') || after.starts_with(';') || after.starts_with('?') ||
           after.starts_with('!');
}

std::string bold(std::string_view text) {
    // The text is escaped first so that a backslash in it cannot start a font change; `\fR`
    // returns to roman.
    return "\\fB" + roff_text(text) + "\\fR";
}
std::string italic(std::string_view text) {
    return "\\fI" + roff_text(text) + "\\fR";
}

// "--port PORT", the value in italics, the two kept on one line.
std::string option_tag(const OptionEntry& option) {
    // For example `\fB\-\-port\fR\~\fIPORT\fR`, where `\~` keeps the flag and its value from being
    // split across lines.
    std::string tag = bold(option_flag(option));
    // A flag without a value has a null `value_name`, and its tag is the bold flag alone.
    if (option.value_name)
        tag += "\\~" + italic(option.value_name);
    return tag;
}

std::string flags_tag(const ProgramOption& option) {
    std::string tag;
    // Each flag is bolded on its own and the flags are joined by ", ", as in "-h, --help".
    for (const char* flag : option.flags)
        tag += (tag.empty() ? "" : ", ") + bold(flag);
    return tag;
}

// A paragraph with a hanging tag, as options are listed.
std::string tagged(const std::string& tag, std::string_view description) {
    // `.TP` takes the next line as the tag and indents the description under it.
    return ".TP\n" + tag + "\n" + roff_text(description) + "\n";
}

std::string verb_synopsis(const VerbEntry& entry) {
    // The command and verb are quoted so that `.SY` treats them as one word.
    std::string text = ".SY \"tovexa " + std::string(entry.name) + "\"\n";
    // `operands` is a C string; an empty one writes no operand line.
    if (*entry.operands)
        text += italic(entry.operands) + "\n";
    for (const OptionEntry& option : entry.options) {
        // Options kept out of the usage still get their paragraph in the verb's section.
        if (!option.in_usage)
            continue;
        // Required options stand bare and the others go in brackets, for example
        // `[\fB\-\-port\fR\~\fIPORT\fR]`; a repeatable one is followed by an ellipsis.
        text += option.required ? option_tag(option) : "[" + option_tag(option) + "]";
        text += option.repeatable ? "…\n" : "\n";
    }
    return text + ".YS\n";
}

std::string verb_section(const VerbEntry& entry) {
    std::string text = ".SS " + std::string(entry.name) + "\n" + roff_text(entry.summary) + "\n";
    for (const OptionEntry& option : entry.options)
        text += tagged(option_tag(option), option.description);
    // The help option is not in `entry.options`, so it is added to every verb's section here.
    text += tagged(flags_tag(verb_help_option()), verb_help_option().description);
    if (takes_seconds(entry))
        text += ".PP\n" + italic(SECONDS_NAME) + "\\~: " + roff_text(SECONDS_FORMS) + ".\n";
    return text;
}

}  // namespace

// The request check and the dash, backslash and space rules apply to every byte, so text from the
// table can never issue a roff request or a font change.
std::string roff_text(std::string_view text) {
    std::string out;
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A line starting with '.' or '\'' would be read as a request; the zero-width `\&` before
        // it makes it text. `line_start` is true at the start and after each newline.
        if (line_start && (c == '.' || c == '\''))
            out += "\\&";
        if (text.substr(i).starts_with(NO_BREAK_SPACE)) {
            out += "\\~";
            // The loop's own `++i` skips the last byte, so the whole sequence is consumed.
            i += NO_BREAK_SPACE.size() - 1;
        } else if (c == ' ' && holds_to_neighbour(text, i)) {
            out += "\\~";
        } else if (c == '\\') {
            // `\e` prints a backslash in roff.
            out += "\\e";
        } else if (c == '-') {
            // Options, paths and file names are copied as they are shown:
            // every dash stays the dash typed, never a hyphen.
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// The header, then the window's synopsis, each verb's synopsis, and a synopsis of the program
// options.
std::string man_page(std::string_view version) {
    std::string page =
        ".\\\" Made from the command line's table (app/cli/verbs.cpp) by tovexa_docs.\n"
        ".TH TOVEXA 1 \"\" \"Tovexa " +
        std::string(version) +
        "\" \"Commandes de l'utilisateur\"\n"
        // An option cut at a hyphen could not be copied as it is typed; the
        // man macros take hyphenation back at each paragraph from HY.
        ".nr HY 0\n"
        ".nh\n"
        ".SH NOM\n"
        "tovexa \\- " +
        roff_text(PROGRAM_PURPOSE) + "\n.SH SYNOPSIS\n.SY tovexa\n[" + italic(WINDOW_OPERAND) +
        "]\n.YS\n";
    for (const VerbEntry& entry : verb_table())
        page += verb_synopsis(entry);
    page += ".SY tovexa\n";
    for (const ProgramOption& option : program_options())
        page += "[" + bold(option.flags.back()) + "]\n";
    page += ".YS\n.SH DESCRIPTION\n" + roff_text(program_description()) + "\n.SH VERBES\n";
    for (const VerbEntry& entry : verb_table())
        page += verb_section(entry);
    page += ".SH OPTIONS\n";
    for (const ProgramOption& option : program_options())
        page += tagged(flags_tag(option), option.description);
    page += ".SH \"CODE DE RETOUR\"\n";
    for (const ExitStatusEntry& status : exit_statuses())
        page += tagged(bold(std::to_string(status.status)), status.meaning);
    page += ".SH ENVIRONNEMENT\n";
    for (const EnvironmentEntry& variable : environment_table())
        page += tagged(bold(variable.name), variable.description);
    // These two entries are written here and not taken from a table.
    page += ".SH FICHIERS\n" +
            tagged(italic("/usr/lib/udev/rules.d/60-tovexa.rules"),
                   "donne le port du boîtier TOVEX à l'utilisateur connecté et le tient à l'écart "
                   "de ModemManager") +
            tagged(italic("$TMPDIR/tovex-ports.txt"), "le rapport des ports série de --list-ports");
    return page;
}

}  // namespace tovexa::app
