// --help, --version and a verb's --help through the built program: they
// print to standard output and exit 0 without a display, a port or a window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "child_process.h"
#include "scratch_dir.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

class HelpTest : public ::testing::Test {
protected:
    // An empty path means the scratch folder could not be made; the helper builds TMPDIR and the
    // tests build file paths from it, so the test stops here rather than run with relative paths.
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    // No display: an attempt to open the window fails at once instead of
    // printing help.
    ChildResult tovexa(std::vector<std::string> arguments,
                       std::optional<std::string> platform = "xcb") const {
        // A fresh description of one run for each call: program, argv and environment, handed to
        // run_child below.
        ChildRun run;
        run.program = TOVEXA_BINARY;
        // argv[0] is the binary's own path, followed by the caller's arguments in the order given.
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        // DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE and TOVEXA_SIMULATOR get no value, and
        // QT_QPA_PLATFORM takes `platform`, which defaults to xcb so that a back-end is named;
        // TMPDIR points into the scratch folder, where TheReportWinsWhereverItsWordStands looks
        // for the ports report.
        run.env = {{"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"QT_QPA_PLATFORM", platform},
                   {"XDG_SESSION_TYPE", std::nullopt},
                   {"TMPDIR", scratch_},
                   {"TOVEXA_SIMULATOR", std::nullopt}};
        // The scratch folder is also the folder given for the child's collected output.
        return run_child(run, scratch_);
    }

    // Declared before scratch_ because members are initialised in declaration order: scratch_
    // reads this folder's path when it is built.
    ScratchDir scratch_dir_{"tovexa-help"};

    std::string scratch_ = scratch_dir_.path();
};

TEST_F(HelpTest, ProgramHelpListsTheUsageOfEveryVerb) {
    // The long and short spellings must give the same kind of help, each checked in full.
    for (const char* flag : {"--help", "-h"}) {
        const ChildResult help = tovexa({flag});
        EXPECT_EQ(help.exit_status, 0) << flag << ": " << help.err;
        EXPECT_EQ(help.err, "") << flag;
        // The program's help opens with its usage, on standard output, with nothing on standard
        // error.
        EXPECT_TRUE(help.out.starts_with("Usage : tovexa")) << help.out;
        // Each verb's own help is run inside the flag loop, so it runs once per flag, twice in
        // all.
        for (const char* verb : {"info", "write", "convert", "format", "flash", "doctor"}) {
            // The usage line that the verb's own help opens with.
            const ChildResult own = tovexa({verb, "--help"});
            // The first line of the verb's help; with no newline, find gives npos and substr keeps
            // the whole output.
            const std::string usage = own.out.substr(0, own.out.find('\n'));
            ASSERT_TRUE(usage.starts_with(std::string("Usage : tovexa ") + verb)) << own.out;
            // substr(8) drops the eight characters of "Usage : ", so for info the text "tovexa
            // info [--port PORT]… [--all] [--json]" must appear in the program's help, followed by
            // a newline.
            EXPECT_NE(help.out.find(usage.substr(8) + "\n"), std::string::npos)
                << verb << " missing from:\n"
                << help.out;
        }
    }
}

// What the menu entry and « Ouvrir avec Tovexa » run, `tovexa FICHIER`, is
// a usage of its own.
TEST_F(HelpTest, ProgramHelpShowsTheFileTheWindowOpens) {
    const ChildResult help = tovexa({"--help"});
    EXPECT_EQ(help.exit_status, 0) << help.err;
    // Both opening lines are checked exactly; the second is indented by eight spaces so that its
    // "tovexa" lines up under the first line's "tovexa", which follows "Usage : ".
    EXPECT_TRUE(help.out.starts_with("Usage : tovexa [FICHIER]\n"
                                     "        tovexa VERBE [OPTIONS]\n"))
        << help.out;
}

TEST_F(HelpTest, VerbHelpDescribesItsOptionsAndTouchesNoPort) {
    // The format would refuse to run without --yes; its help needs nothing.
    const ChildResult help = tovexa({"format", "--port", "/dev/tovexa-no-such-port", "--help"});
    EXPECT_EQ(help.exit_status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage : tovexa format [--port PORT]… [--all] --yes\n"))
        << help.out;
    // Each option must open its own line, indented by two spaces and followed by a space, so a
    // mention inside the usage line alone does not count.
    for (const char* option : {"\n  --port PORT ", "\n  --yes ", "\n  -h, --help "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
}

TEST_F(HelpTest, VersionIsTheProjectVersionWithTheCheckoutDescription) {
    const ChildResult version = tovexa({"--version"});
    EXPECT_EQ(version.exit_status, 0) << version.err;
    EXPECT_EQ(version.err, "");
    // TOVEXA_VERSION is pasted in as a string literal; the optional part is a space and a
    // parenthesised run of letters, digits, dots, underscores or hyphens, and regex_match requires
    // the whole output to be that single line.
    const std::regex line("tovexa " TOVEXA_VERSION R"(( \([0-9A-Za-z._-]+\))?\n)");
    EXPECT_TRUE(std::regex_match(version.out, line)) << version.out;
}

TEST_F(HelpTest, TheReportWinsWhereverItsWordStands) {
    // --help comes first, yet --list-ports wins: no usage is printed, and the report appears in
    // the scratch folder that the child gets as TMPDIR.
    const ChildResult result = tovexa({"--help", "--list-ports"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out.find("Usage"), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(scratch_ + "/tovex-ports.txt"));
}

TEST_F(HelpTest, UsageErrorsGoToStandardErrorWithStatusTwo) {
    // --verbose is not an option of info: status 2, nothing on standard output, the error and then
    // the verb's usage on standard error.
    const ChildResult result = tovexa({"info", "--verbose"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Erreur : tovexa info : option inconnue : --verbose\n"
              "Usage : tovexa info [--port PORT]… [--all] [--json]\n");
}

// What standard error must hold, with status 1, whenever the window is chosen while no display can
// be reached.
constexpr const char* NO_DISPLAY =
    "Erreur : aucun affichage disponible — les verbes marchent sans fenêtre : tovexa --help\n";

// One row of the parameterised test: why names the case, argument is the single word given, or the
// marker "FILE" for a file made on the spot, and status and err are the expected exit status and
// standard error.
struct FirstArgumentCase {
    const char* why;
    std::string argument;
    int status;
    std::string err;
};

// googletest prints a parameter through PrintTo; printing only `why` puts the description in the
// log rather than an argument's raw control bytes.
void PrintTo(const FirstArgumentCase& c, std::ostream* os) {
    *os << c.why;
}

// Takes HelpTest's scratch folder and its display-less tovexa helper; only the row varies.
class FirstArgumentTest : public HelpTest,
                          public ::testing::WithParamInterface<FirstArgumentCase> {};

// Without a display, the window's own failure tells that it was chosen.
TEST_P(FirstArgumentTest, AWordIsAVerbAFileOrAUsageError) {
    std::string argument = GetParam().argument;
    // The marker is replaced by a real path, and four bytes are written there; the stream is a
    // temporary, so it is closed at the end of the statement, before the program runs.
    if (argument == "FILE") {
        argument = scratch_ + "/son.wav";
        std::ofstream(argument) << "RIFF";
    }
    // Exactly one argument, as a menu entry or « Ouvrir avec Tovexa » would pass it.
    const ChildResult result = tovexa({argument});
    EXPECT_EQ(result.exit_status, GetParam().status) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FirstArgumentTest,
    ::testing::Values(
        FirstArgumentCase{"two letters swapped: the verb is suggested",
                          "inof",
                          2,
                          "Erreur : verbe inconnu « inof » — tovexa --help\n"
                          "Vouliez-vous dire « tovexa info » ?\n"},
        FirstArgumentCase{"a letter missing", "frmat", 2,
                          "Erreur : verbe inconnu « frmat » — tovexa --help\n"
                          "Vouliez-vous dire « tovexa format » ?\n"},
        FirstArgumentCase{"nothing close: no suggestion", "bonjour", 2,
                          "Erreur : verbe inconnu « bonjour » — tovexa --help\n"},
        FirstArgumentCase{"a path to nothing", "/nulle/part/son.wav", 2,
                          "Erreur : « /nulle/part/son.wav » ne nomme aucun fichier — tovexa "
                          "--help\n"},
        FirstArgumentCase{"a word that would drive the terminal is shown escaped",
                          "x\x1b[2J\ny", 2,
                          "Erreur : verbe inconnu « x\\u{1b}[2J\\u{a}y » — tovexa --help\n"},
        FirstArgumentCase{"so is a path to nothing", "/nulle/\x1b[2J\npart.wav", 2,
                          "Erreur : « /nulle/\\u{1b}[2J\\u{a}part.wav » ne nomme aucun fichier — "
                          "tovexa --help\n"},
        FirstArgumentCase{"an existing file opens the window", "FILE", 1, NO_DISPLAY},
        FirstArgumentCase{"a dash argument not ours opens the window", "-psn_0_1234", 1,
                          NO_DISPLAY}));

// Two routes to the same message and status: the display check made before the toolkit starts, and
// the caught toolkit abort.
TEST_F(HelpTest, WithoutAnyDisplayTheWindowSaysSoInFrench) {
    // Nothing names a display nor a back-end: known before the toolkit starts.
    const ChildResult before = tovexa({}, std::nullopt);
    EXPECT_EQ(before.exit_status, 1);
    EXPECT_EQ(before.err, NO_DISPLAY);
    // A back-end named but unreachable: the toolkit's abort is caught.
    const ChildResult caught = tovexa({}, "xcb");
    EXPECT_EQ(caught.exit_status, 1);
    EXPECT_EQ(caught.err, NO_DISPLAY);
}

TEST_F(HelpTest, NoTovexFoundFailsAsEveryFailureDoes) {
    // No simulated board here, and no machine running the tests has a TOVEX.
    const ChildResult result = tovexa({"info"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // Only the opening of the message is checked: status 1, standard output empty, the usual
    // "Erreur : " prefix.
    EXPECT_TRUE(result.err.starts_with("Erreur : Aucun bruiteur Ravelle ")) << result.err;
}

}  // namespace
}  // namespace tovexa::testing
