// Build-time tool: writes what the build installs beside the program and
// makes from the command line's table, so that the manual page, the bash
// completion and the package's description follow the table.
//   tovexa_docs man VERSION OUTPUT
//   tovexa_docs completion SCRIPT_TEMPLATE OUTPUT
//   tovexa_docs verbs OUTPUT        the verbs, "info, write, …", for the
//                                   package's description

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/cli/completion_script.h"
#include "app/cli/man_page.h"
#include "app/cli/verbs.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int failed(const std::string& what) {
    std::fprintf(stderr, "tovexa_docs: %s\n", what.c_str());
    return EXIT_FAILED;
}

int write_whole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out ? 0 : failed("cannot write " + path);
}

// "info, write, …", in lines of at most DESCRIPTION_WIDTH: Debian's tools
// show a package's description on 80 columns.
constexpr std::size_t DESCRIPTION_WIDTH = 72;

std::string verb_list() {
    std::string text;
    std::size_t line_start = 0;
    for (const tovexa::app::VerbEntry& entry : tovexa::app::verb_table()) {
        const std::string_view name = entry.name;
        if (!text.empty()) {
            text += ',';
            // The name and the comma or full stop after it.
            if (text.size() - line_start + 1 + name.size() + 1 > DESCRIPTION_WIDTH) {
                text += '\n';
                line_start = text.size();
            } else {
                text += ' ';
            }
        }
        text += name;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 4)
        return write_whole(argv[3], tovexa::app::man_page(argv[2]));
    if (what == "verbs" && argc == 3)
        return write_whole(argv[2], verb_list());
    if (what == "completion" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in.is_open())
            return failed(std::string("cannot read ") + argv[2]);
        std::stringstream script;
        script << in.rdbuf();
        const auto completion = tovexa::app::completion_script(script.str());
        if (!completion)
            return failed(std::string(argv[2]) + " does not hold the line " +
                          std::string(tovexa::app::COMPLETION_TABLE_LINE));
        return write_whole(argv[3], *completion);
    }
    std::fputs(
        "usage: tovexa_docs man VERSION OUTPUT | completion SCRIPT_TEMPLATE OUTPUT | verbs "
        "OUTPUT\n",
        stderr);
    return EXIT_USAGE;
}
