// The runner of one operation on several boards: labels, throttled progress,
// failures kept to their board, and the summary's wording.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/cli/many_boards.h"

namespace tovexa::app {
namespace {

using namespace std::chrono_literals;

// Gives the temporary streams to a unique_ptr that closes them when it leaves scope; a file from
// std::tmpfile is removed once it is closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Rewinds first because the runner leaves the position at the end of what it wrote. It then reads
// 256-byte chunks until fread returns 0, so an empty stream gives "".
std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char chunk[256];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file))
        text.append(chunk, n);
    return text;
}

// Output and errors go to separate temporary files so each can be compared whole. The clock moves
// only when a task calls advance, so throttling depends on nothing but the test's own steps.
struct BoardsRun {
    File out{std::tmpfile()};
    File err{std::tmpfile()};
    serial::ManualClock clock;
    std::vector<BoardOutcome> outcomes;

    void on(const std::vector<std::string>& ports, const BoardTask& task) {
        outcomes = run_on_boards(ports, task, {out.get(), err.get(), &clock});
    }
};

// Traced: the first progress line at 0 ms is printed. percent(10) at 400 ms is dropped, but the
// notice at 400 ms is printed. percent(20) at 1000 ms is printed, so the second counts from the
// last progress line and not from the notice. percent(30) at 1999 ms is only 999 ms later and is
// dropped. Once name_board is called, its name replaces the port as the label, for the result too.
TEST(ManyBoards, ProgressLinesAreKeptToOneASecondPerBoard) {
    BoardsRun run;
    run.on({"/dev/a"}, [&](const std::string&, BoardReport& report) {
        report.progress("Écriture du son…");
        run.clock.advance(400ms);
        report.percent(10);         // too soon after the last line
        report.notice("à savoir");  // never left out
        run.clock.advance(600ms);
        report.name_board("KXV-1");
        report.percent(20);
        run.clock.advance(999ms);
        report.percent(30);
        report.result({"Son écrit avec succès."});
        return Status{};
    });
    EXPECT_EQ(contents(run.err.get()),
              "/dev/a : Écriture du son…\n/dev/a : à savoir\nKXV-1 : 20 %\n");
    EXPECT_EQ(contents(run.out.get()), "KXV-1 : Son écrit avec succès.\n");
    ASSERT_EQ(run.outcomes.size(), 1u);
    EXPECT_EQ(run.outcomes[0].label, "KXV-1");
}

// The failing board's Status reaches err as "Erreur :" under its port label, while the boards on
// either side still run. Their lines are looked for with find, so the order between them is left
// open.
TEST(ManyBoards, AFailureStaysWithItsBoard) {
    BoardsRun run;
    run.on({"/dev/a", "/dev/b", "/dev/c"}, [](const std::string& port, BoardReport& report) {
        if (port == "/dev/b")
            return Status(fail("ouverture /dev/b échouée: Permission denied"));
        report.result({"fait"});
        return Status{};
    });
    ASSERT_EQ(run.outcomes.size(), 3u);
    EXPECT_TRUE(run.outcomes[0].status);
    EXPECT_FALSE(run.outcomes[1].status);
    EXPECT_TRUE(run.outcomes[2].status);
    const std::string out = contents(run.out.get());
    EXPECT_NE(out.find("/dev/a : fait\n"), std::string::npos) << out;
    EXPECT_NE(out.find("/dev/c : fait\n"), std::string::npos) << out;
    EXPECT_EQ(contents(run.err.get()),
              "/dev/b : Erreur : ouverture /dev/b échouée: Permission denied\n");
}

// why names the case through PrintTo when a case fails. succeeded and failed give how many
// outcomes are labelled ok<i> and ko<i>.
struct SummaryCase {
    const char* why;
    int succeeded;
    int failed;
    std::string expected;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.why;
}

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

// Successes are pushed before failures, each failure with the error "panne <i>". The expected text
// lists the failures after the count line, in that same order.
TEST_P(Summaries, CountInFrenchAndListEachFailure) {
    std::vector<BoardOutcome> outcomes;
    for (int i = 0; i < GetParam().succeeded; ++i)
        outcomes.push_back({"ok" + std::to_string(i), {}});
    for (int i = 0; i < GetParam().failed; ++i)
        outcomes.push_back({"ko" + std::to_string(i), fail("panne " + std::to_string(i))});
    EXPECT_EQ(boards_summary(outcomes), GetParam().expected);
}

// The cases fix the wording: "bruiteur" takes its plural from 2 boards on, and so do "réussi" and
// "échoué", with 0 and 1 staying singular. The name generator gives case0 to case3, because gtest
// test names may not hold the spaces in why.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summaries,
    ::testing::Values(
        SummaryCase{"one board", 1, 0, "1 bruiteur : 1 réussi, 0 échoué\n"},
        SummaryCase{"plural from two on", 3, 0, "3 bruiteurs : 3 réussis, 0 échoué\n"},
        SummaryCase{"one of each", 1, 1, "2 bruiteurs : 1 réussi, 1 échoué\nko0 : panne 0\n"},
        SummaryCase{"every board failed", 0, 2,
                    "2 bruiteurs : 0 réussi, 2 échoués\nko0 : panne 0\nko1 : panne 1\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::app
