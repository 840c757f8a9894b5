// The command line's table is what the parser, the help, the manual page and
// the completion read: an entry that lacks what one of them needs would
// leave it wrong. And the page's roff keeps every text as it is written.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/cli/completion_script.h"
#include "app/cli/man_page.h"
#include "app/cli/verbs.h"

namespace tovexa::app {
namespace {

TEST(CommandTable, EveryValueAndOperandSaysWhatItIs) {
    for (const VerbEntry& entry : verb_table()) {
        EXPECT_EQ(*entry.operands != '\0', entry.operand != ValueKind::None) << entry.name;
        std::set<std::string> names;
        for (const OptionEntry& option : entry.options) {
            EXPECT_EQ(option.value_name != nullptr, option.value != ValueKind::None)
                << entry.name << " " << option_flag(option);
            EXPECT_TRUE(names.insert(option.name).second)
                << entry.name << " " << option_flag(option) << " twice";
            // -h and --help are every verb's already.
            EXPECT_NE(std::string(option.name), "h") << entry.name;
            EXPECT_NE(std::string(option.name), "help") << entry.name;
        }
    }
}

TEST(CommandTable, VerbsAndVariablesAreNamedOnce) {
    std::set<std::string> verbs;
    for (const VerbEntry& entry : verb_table())
        EXPECT_TRUE(verbs.insert(entry.name).second) << entry.name;
    std::set<std::string> variables;
    for (const EnvironmentEntry& variable : environment_table())
        EXPECT_TRUE(variables.insert(variable.name).second) << variable.name;
}

// An option's description starts in the same column whatever its value's
// name holds (SÉRIE takes one column, two bytes).
TEST(VerbHelp, DescriptionsStartInOneColumn) {
    const auto columns = [](const std::string& text) {
        std::size_t n = 0;
        for (unsigned char c : text)
            n += (c & 0xC0) != 0x80;
        return n;
    };
    for (const VerbEntry& entry : verb_table()) {
        std::istringstream help(verb_help(entry.verb));
        for (std::string line; std::getline(help, line);) {
            if (!line.starts_with("  -"))
                continue;
            const std::size_t gap = line.find("  ", 2);
            if (gap == std::string::npos)
                continue;  // the description on the next line
            const std::size_t start = line.find_first_not_of(' ', gap);
            EXPECT_EQ(columns(line.substr(0, start)), 22u) << entry.name << ": " << line;
        }
    }
}

struct RoffCase {
    const char* text;
    const char* roff;
};

TEST(ManPage, RoffKeepsTheTextAsWritten) {
    const RoffCase cases[] = {
        {".profile et 'x'", "\\&.profile et 'x'"},
        {"a\n'b", "a\n\\&'b"},
        {"C:\\temp", "C:\\etemp"},
        {"--trim-silence, -o - et tovex-ports.txt", "\\-\\-trim\\-silence, \\-o \\- et tovex\\-ports.txt"},
        {"44\u00a0100\u00a0Hz", "44\\~100\\~Hz"},
        {"« OK » : oui ; non ? si !", "«\\~OK\\~»\\~: oui\\~; non\\~? si\\~!"},
    };
    for (const RoffCase& c : cases)
        EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

TEST(CompletionScript, TakesTheTableAtItsOneLine) {
    const std::string line(COMPLETION_TABLE_LINE);
    EXPECT_EQ(completion_script("head\n" + line + "tail\n"),
              "head\n" + completion_table() + "tail\n");
    EXPECT_EQ(completion_script("head\ntail\n"), std::nullopt);
    EXPECT_EQ(completion_script(line + line), std::nullopt);
}

}  // namespace
}  // namespace tovexa::app
