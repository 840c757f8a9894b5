// Where the ports report file goes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/ports/report_file.h"
#include "child_process.h"
#include "scratch_dir.h"

namespace tovexa::app {
namespace {

// Tests where the ports report file is placed and how write_report_file writes it. The path suite
// gives temp_directory a TMPDIR value and a system temporary directory, then joins
// REPORT_FILE_NAME onto the result with join_path. The write tests check that an older file is
// truncated, that a missing directory is reported as a failure, and that whatever already sits at
// the name is replaced or refused without touching any other file. Each squatter case sets up the
// name through a function pointer, inside a fresh scratch directory, and the whole directory is
// checked afterwards.
struct PathCase {
    const char* why;
    std::optional<std::string_view> tmpdir;
    std::optional<std::string_view> system_temp;
    std::string expected;
};

// Names the case by its reason in test listings.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.why;
}

class ReportPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ReportPathTest, ChoosesTheDirectoryAndJoinsTheName) {
    const auto& c = GetParam();
    EXPECT_EQ(join_path(temp_directory(c.tmpdir, c.system_temp), REPORT_FILE_NAME), c.expected)
        << c.why;
}

// TMPDIR is used whenever it is set, even when empty, in which case only the bare name results.
// The system directory is used only when TMPDIR is unset, and /tmp when neither is given.
// join_path adds a slash only when the directory does not already end in one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPathTest,
    ::testing::Values(
        PathCase{"TMPDIR wins over the system's directory", "/var/tmp/t", "/var/folders/x/T/",
                 "/var/tmp/t/tovex-ports.txt"},
        PathCase{"trailing slash not doubled", "/var/tmp/t/", std::nullopt,
                 "/var/tmp/t/tovex-ports.txt"},
        PathCase{"root directory", "/", std::nullopt, "/tovex-ports.txt"},
        PathCase{"empty TMPDIR is used as it is: the working directory", "", "/var/folders/x/T/",
                 "tovex-ports.txt"},
        PathCase{"relative TMPDIR unchanged", "out", std::nullopt, "out/tovex-ports.txt"},
        PathCase{"unset TMPDIR: the system's per-user directory", std::nullopt, "/var/folders/x/T/",
                 "/var/folders/x/T/tovex-ports.txt"},
        PathCase{"neither: /tmp", std::nullopt, std::nullopt, "/tmp/tovex-ports.txt"}));

TEST(WriteReportFileTest, EmptyReportStillTruncatesAnOlderOne) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "tovexa-empty-report.txt";
    { std::ofstream(path) << "an older, longer report\n"; }
    ASSERT_TRUE(write_report_file(path.string(), ""));
    EXPECT_TRUE(std::filesystem::exists(path));
    // A size of zero shows that the empty report truncated the older text rather than leaving it
    // in place.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

TEST(WriteReportFileTest, UnreachableDirectoryIsAFailureValue) {
    // The parent directory does not exist, so the write comes back as a failing Status.
    EXPECT_FALSE(write_report_file("/nonexistent-tovexa-dir/tovex-ports.txt", "x\n"));
}

// In a shared temporary folder, whatever someone else left at the name must
// neither receive the report nor hold the run.
struct SquatterCase {
    const char* why;
    // Puts something at name before the write; victim is an existing regular file that a placed
    // link may point to.
    void (*place)(const std::string& name, const std::string& victim);
    bool written;  // the report replaced what was there
};

void PrintTo(const SquatterCase& c, std::ostream* os) {
    *os << c.why;
}

class ReportFileSquatterTest : public ::testing::TestWithParam<SquatterCase> {};

TEST_P(ReportFileSquatterTest, NeverFollowsNorOpensWhatIsAtTheName) {
    namespace fs = std::filesystem;
    const testing::ScratchDir dir("tovexa-report-file");
    ASSERT_FALSE(dir.path().empty());
    const std::string name = dir / "tovex-ports.txt";
    const std::string victim = dir / "victim";
    { std::ofstream(victim) << "someone else's\n"; }
    GetParam().place(name, victim);
    // Set before the write, because opening a named pipe for writing blocks until a reader
    // appears; the guard keeps such a block from stalling the run.
    const testing::AlarmGuard no_hang(10);

    const Status written = write_report_file(name, "/dev/ttyUSB0 | Unknown\n");

    EXPECT_EQ(written.ok(), GetParam().written) << GetParam().why;
    // The victim keeps its text in every case, which shows that a link at the name is never
    // written through.
    EXPECT_EQ(testing::read_file(victim), "someone else's\n") << GetParam().why;
    if (GetParam().written) {
        // symlink_status inspects the name itself rather than following it, so this proves that a
        // regular file now stands where the link or pipe was.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << GetParam().why;
        EXPECT_EQ(testing::read_file(name), "/dev/ttyUSB0 | Unknown\n") << GetParam().why;
    } else {
        EXPECT_FALSE(written.error().empty());
        // A directory at the name stays a directory, and the failure carries a non-empty message.
        EXPECT_TRUE(fs::is_directory(name)) << GetParam().why;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Exactly these two names remain. No helper file from the replacement is left behind, and no
    // victim.missing was created at a dangling link's target.
    EXPECT_EQ(left, (std::vector<std::string>{"tovex-ports.txt", "victim"}))
        << GetParam().why << ": no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFileSquatterTest,
    ::testing::Values(
        SquatterCase{"a symbolic link to another file is replaced, its target untouched",
                     [](const std::string& name, const std::string& victim) {
                         std::filesystem::create_symlink(victim, name);
                     },
                     true},
        SquatterCase{"a dangling link is replaced, nothing created at its target",
                     [](const std::string& name, const std::string& victim) {
                         std::filesystem::create_symlink(victim + ".missing", name);
                     },
                     true},
        SquatterCase{"a named pipe is replaced, never opened",
                     [](const std::string& name, const std::string&) {
                         // An ASSERT inside this void lambda returns only from the lambda, but its
                         // failure still marks the test as failed.
                         ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
                     },
                     true},
        SquatterCase{"a folder is a failure that leaves it alone",
                     [](const std::string& name, const std::string&) {
                         // The only case where the write must fail.
                         std::filesystem::create_directory(name);
                     },
                     false}));

}  // namespace
}  // namespace tovexa::app
