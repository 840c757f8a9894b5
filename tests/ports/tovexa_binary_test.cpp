// The built program run as a user runs it: arguments, TMPDIR, the report file
// and standard output.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

// The simulated TOVEX's line, known whatever ports the machine has.
const std::string SIMULATED_LINE =
    "/dev/cu.wchusbserial-tovexa-simulated | USB VID=1A86 PID=7523 "
    "product=Some(\"TOVEX Programmer (simulé)\") manufacturer=Some(\"wch.cn\") "
    "serial=Some(\"TOVEX-SIM-0001\")\n";

// Gives each test a fresh directory under the system temporary path, with a tmp subdirectory for
// the child's TMPDIR and a cwd subdirectory for its working directory, and removes the whole tree
// when the fixture is destroyed.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = fs::temp_directory_path() / "tovexa-binary-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the created
        // name. On failure path_ stays empty, and SetUp stops every test on that before it runs.
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
        fs::create_directory(path_ + "/tmp");
        fs::create_directory(path_ + "/cwd");
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string tmp() const { return path_ + "/tmp"; }
    std::string cwd() const { return path_ + "/cwd"; }

private:
    std::string path_;
};

class TovexaBinaryTest : public ::testing::Test {
protected:
    // Fails the test at once when mkdtemp failed, so no test goes on with paths built from an
    // empty prefix.
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

    // Builds the baseline child that tests copy and change one field of. It has the report word as
    // its only argument and TMPDIR inside the scratch tree. TOVEXA_SIMULATOR is set to an empty
    // value, which is enough to bring in the simulated port: WithoutTheSimulatorNoSimulatedPort
    // removes it and the port goes away. Both display variables are removed, and the working
    // directory is also inside the scratch tree.
    ChildRun report_run() const {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY, "--list-ports"};
        // Without a display the window cannot start: the window mode then
        // shows itself by its start-up failure instead of staying open.
        run.env = {{"TMPDIR", scratch_.tmp()},
                   {"TOVEXA_SIMULATOR", ""},
                   {"DISPLAY", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"QT_QPA_PLATFORM", "xcb"}};
        // The working directory matters when TMPDIR is empty, because the report then lands here.
        run.working_directory = scratch_.cwd();
        return run;
    }
    ChildResult run(const ChildRun& child) const { return run_child(child, scratch_.path()); }
    // The report's path under TMPDIR. Tests compare its content with what the child printed.
    std::string report_file() const { return scratch_.tmp() + "/tovex-ports.txt"; }

    ScratchDirectory scratch_;
};

// Checks a successful report run: exit status 0 and an empty standard error. Standard output only
// has to end with the simulated line, since the machine's real ports come before it and vary.
void expect_report_printed(const ChildResult& result) {
    EXPECT_EQ(result.exit_status, 0) << "signal " << result.signal;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.ends_with(SIMULATED_LINE)) << result.out;
}

// One row of the argument table. argv is the whole vector, argv[0] included. report says whether
// that vector selects the report or falls through to the window mode.
struct ArgumentCase {
    const char* why;
    std::vector<std::string> argv;
    bool report;
};

// Names the case by its reason in test listings.
void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.why;
}

class ArgumentTest : public TovexaBinaryTest, public ::testing::WithParamInterface<ArgumentCase> {};

// For a report row, the file must equal standard output. For any other row, the window mode must
// fail for lack of a display: exit 1, the error text, nothing on standard output and no report
// file.
TEST_P(ArgumentTest, OnlyTheExactWordSelectsTheReport) {
    ChildRun child = report_run();
    child.argv = GetParam().argv;
    const ChildResult result = run(child);
    if (GetParam().report) {
        EXPECT_EQ(result.exit_status, 0) << GetParam().why;
        EXPECT_TRUE(result.out.ends_with(SIMULATED_LINE)) << GetParam().why;
        EXPECT_EQ(read_file(report_file()), result.out) << GetParam().why;
    } else {
        EXPECT_EQ(result.exit_status, 1) << GetParam().why;
        EXPECT_TRUE(result.err.starts_with("Erreur : aucun affichage disponible"))
            << GetParam().why << ": " << result.err;
        EXPECT_EQ(result.out, "") << GetParam().why;
        EXPECT_FALSE(fs::exists(report_file())) << GetParam().why;
    }
}

// The third row puts the word in argv[0] and still expects the report, so argv[0] takes part in
// the search. The "--" row shows that the search ends at "--". Every change of spelling, case,
// hyphens or trailing characters falls through to the window mode.
INSTANTIATE_TEST_SUITE_P(
    Words, ArgumentTest,
    ::testing::Values(
        ArgumentCase{"the word alone", {TOVEXA_BINARY, "--list-ports"}, true},
        ArgumentCase{"after other arguments", {TOVEXA_BINARY, "-v", "x", "--list-ports"}, true},
        ArgumentCase{"as the program path itself", {"--list-ports"}, true},
        ArgumentCase{"after a verb", {TOVEXA_BINARY, "info", "--list-ports"}, true},
        ArgumentCase{
            "after --, where it is a file name", {TOVEXA_BINARY, "--", "--list-ports"}, false},
        ArgumentCase{"no argument", {TOVEXA_BINARY}, false},
        ArgumentCase{"capitals", {TOVEXA_BINARY, "--LIST-PORTS"}, false},
        ArgumentCase{"with a value", {TOVEXA_BINARY, "--list-ports=1"}, false},
        ArgumentCase{"single hyphen", {TOVEXA_BINARY, "-list-ports"}, false},
        ArgumentCase{"abbreviated", {TOVEXA_BINARY, "--list-port"}, false},
        ArgumentCase{"longer word", {TOVEXA_BINARY, "--list-portss"}, false},
        ArgumentCase{"trailing space", {TOVEXA_BINARY, "--list-ports "}, false}));

TEST_F(TovexaBinaryTest, StandardOutputIsTheFileByteForByte) {
    const ChildResult result = run(report_run());
    expect_report_printed(result);
    EXPECT_EQ(read_file(report_file()), result.out);
}

TEST_F(TovexaBinaryTest, WithoutTheSimulatorNoSimulatedPort) {
    ChildRun child = report_run();
    child.env["TOVEXA_SIMULATOR"] = std::nullopt;
    const ChildResult result = run(child);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.find("tovexa-simulated"), std::string::npos) << result.out;
    EXPECT_EQ(read_file(report_file()), result.out);
}

// Leaves a 20001-byte file at the report's name first. After the run the file must equal the
// shorter output, so the old tail has to be cut away and not just overwritten in place.
TEST_F(TovexaBinaryTest, OlderLongerReportIsTruncated) {
    { std::ofstream(report_file()) << std::string(20000, 'x') << "\n"; }
    const ChildResult result = run(report_run());
    expect_report_printed(result);
    EXPECT_EQ(read_file(report_file()), result.out);
}

// With TMPDIR set but empty, the report goes to the working directory that report_run set to the
// scratch cwd.
TEST_F(TovexaBinaryTest, EmptyTmpdirWritesInTheWorkingDirectory) {
    ChildRun child = report_run();
    child.env["TMPDIR"] = "";
    const ChildResult result = run(child);
    expect_report_printed(result);
    EXPECT_EQ(read_file(scratch_.cwd() + "/tovex-ports.txt"), result.out);
}

// Tries two umasks. With 0 the expected mode is 0666. With 027 it is 0666 & ~027 = 0640. The file
// is removed first, so the mode checked is the one a newly created file gets.
TEST_F(TovexaBinaryTest, NewFileModeIsReadWriteForAllLessTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{027}}) {
        fs::remove(report_file());
        ChildRun child = report_run();
        child.umask = mask;
        expect_report_printed(run(child));
        struct stat info {};
        ASSERT_EQ(::stat(report_file().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// The report was given on standard output, so the run still succeeds; the
// user is told why the file is missing.
void expect_report_without_file(const ChildResult& result, const std::string& file) {
    // Only the start of standard error, which names the file, and its final newline are fixed. The
    // reason text in between is not checked.
    EXPECT_EQ(result.exit_status, 0) << "signal " << result.signal;
    EXPECT_TRUE(result.out.ends_with(SIMULATED_LINE)) << result.out;
    EXPECT_TRUE(result.err.starts_with("Rapport des ports non écrit dans " + file + " : "))
        << result.err;
    EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
}

// TMPDIR names a directory that does not exist. The run must still print the report, and it must
// not create that directory.
TEST_F(TovexaBinaryTest, MissingTmpdirLeavesNoFileButPrintsTheReportAndSaysWhy) {
    ChildRun child = report_run();
    const std::string missing = scratch_.path() + "/missing";
    child.env["TMPDIR"] = missing;
    const ChildResult result = run(child);
    expect_report_without_file(result, missing + "/tovex-ports.txt");
    EXPECT_FALSE(fs::exists(missing));
}

// A directory sits at the report's name. It must still be a directory after the run.
TEST_F(TovexaBinaryTest, AFolderAtTheNameIsSaidOnStandardError) {
    fs::create_directory(report_file());
    const ChildResult result = run(report_run());
    expect_report_without_file(result, report_file());
    EXPECT_TRUE(fs::is_directory(report_file()));
}

// In a shared /tmp (sticky, writable by all), another user's report cannot
// be replaced: it stays as it is, and the user is told.
TEST_F(TovexaBinaryTest, AnotherUsersFileAtTheNameIsLeftAndSaid) {
    // Changing to another user needs root. Without root, or when that user cannot execute the
    // binary, the test is skipped instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    if (!others_may_run(TOVEXA_BINARY))
        GTEST_SKIP() << "another user cannot reach " << TOVEXA_BINARY;
    // Makes the tree look like a shared /tmp. The scratch root is writable only by its owner, tmp
    // is open to all with the sticky bit, and cwd is open to all so the other user can work there.
    // Root then writes its own report at the name.
    fs::permissions(scratch_.path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(scratch_.tmp(), fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(scratch_.cwd(), fs::perms::all);
    { std::ofstream(report_file()) << "root's own report\n"; }
    ChildRun child = report_run();
    // Runs the child under a uid and gid other than root's, so the existing file belongs to
    // someone else.
    child.run_as = std::pair<uid_t, gid_t>{65534, 65534};

    const ChildResult result = run(child);

    expect_report_without_file(result, report_file());
    EXPECT_EQ(read_file(report_file()), "root's own report\n");
    // Only root's file may remain in tmp. Any temporary file made while trying to replace it would
    // raise the count above 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.tmp()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

// As an option's value, or after "--", the word names a file or a port:
// the verb runs with it, and no report is made.
TEST_F(TovexaBinaryTest, AsAnOptionsValueOrAfterDashDashItIsAName) {
    // Puts a copy of the audio fixture in the working directory under the literal name
    // --list-ports. Row two converts that file after "--", and row one overwrites it as an -o
    // target.
    fs::copy_file(AUDIO_FIXTURES "/tone_mono_44100.mp3", scratch_.cwd() + "/--list-ports");
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string err;      // what standard error starts with
        const char* written;  // in the working directory, nullptr for none
    };
    const Row rows[] = {
        {{"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", "--list-ports"},
         0,
         "",
         "--list-ports"},
        {{"convert", "-o", "son.wav", "--", "--list-ports"}, 0, "", "son.wav"},
        {{"info", "--port", "--list-ports"}, 1, "Erreur : ouverture --list-ports échouée", nullptr},
    };
    for (const Row& row : rows) {
        // son.wav is removed before each row, so a file from an earlier row cannot satisfy a later
        // row's check.
        fs::remove(scratch_.cwd() + "/son.wav");
        ChildRun child = report_run();
        child.argv = {TOVEXA_BINARY};
        child.argv.insert(child.argv.end(), row.arguments.begin(), row.arguments.end());
        const ChildResult result = run(child);
        const std::string why = row.arguments.front() + " " + row.arguments.back();
        EXPECT_EQ(result.exit_status, row.status) << why << ": " << result.err;
        EXPECT_TRUE(result.err.starts_with(row.err)) << why << ": " << result.err;
        // starts_with("") is true for any text, so this line is what makes an empty expected
        // prefix require an empty standard error.
        EXPECT_EQ(row.err.empty(), result.err.empty()) << why << ": " << result.err;
        EXPECT_EQ(result.out, "") << why;
        EXPECT_FALSE(fs::exists(report_file())) << why;
        if (row.written) {
            // value_or("") turns a missing file into an empty string, which fails the comparison
            // with the WAV header "RIFF" instead of throwing.
            EXPECT_EQ(read_file(scratch_.cwd() + "/" + row.written).value_or("").substr(0, 4),
                      "RIFF")
                << why;
        }
    }
}

// A report that could not be printed whole is a failure, as it is for every
// verb; the file is still written.
TEST_F(TovexaBinaryTest, AStandardOutputThatCannotTakeTheReportIsAFailure) {
    // Three ways a standard output cannot take the report: a device that refuses writes, a pipe
    // whose reader is gone, and a closed descriptor.
    struct Row {
        const char* why;
        void (*prepare)(ChildRun&);
    };
    const Row rows[] = {
        {">/dev/full", [](ChildRun& run) { run.stdout_path = "/dev/full"; }},
        {"a reader gone (| head -1)", [](ChildRun& run) { run.stdout_to_closed_pipe = true; }},
        {"closed (>&-)", [](ChildRun& run) { run.closed_descriptors = {STDOUT_FILENO}; }},
    };
    for (const Row& row : rows) {
        // Removed each time so the check below sees a file written by this row's run.
        fs::remove(report_file());
        ChildRun child = report_run();
        row.prepare(child);
        const ChildResult result = run(child);
        // Requires an exit status of 1 from the program itself. If the child died of a signal, the
        // signal is printed.
        EXPECT_EQ(result.exit_status, 1) << row.why << ", signal " << result.signal;
        EXPECT_EQ(result.err, "Erreur : la sortie standard n'a pas pu être écrite entièrement\n")
            << row.why;
        // Even when the output fails, the report file must be complete, ending with the simulated
        // line.
        EXPECT_TRUE(read_file(report_file()).value_or("").ends_with(SIMULATED_LINE)) << row.why;
    }
}

}  // namespace
}  // namespace tovexa::testing
