// Where the ports report file goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ports/report_file.h"

namespace tovexa::app {
namespace {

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
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

TEST(WriteReportFileTest, UnreachableDirectoryIsAFailureValue) {
    EXPECT_FALSE(write_report_file("/nonexistent-tovexa-dir/tovex-ports.txt", "x\n"));
}

}  // namespace
}  // namespace tovexa::app
