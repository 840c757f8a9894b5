// `--trace FILE` and TOVEXA_TRACE through the built program, against the
// simulated TOVEX: what a user sends when a board stops answering.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <regex>
#include <set>

#include "child_process.h"
#include "scratch_dir.h"
#include "text_lines.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

// The simulated board's port name. Other boards are this name with "-2" and "-3" added.
const std::string PORT = "/dev/cu.wchusbserial-tovexa-simulated";
const std::string TONE = AUDIO_FIXTURES "/tone_mono_44100.mp3";

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    // The binary's path is argv[0], and TOVEXA_SIMULATOR is always set to the scratch board.state.
    // std::map::insert keeps an existing key, so an env entry for TOVEXA_SIMULATOR is ignored.
    // Each run gets a new run-N folder from the mutable counter, which lets this const method keep
    // counting.
    ChildResult tovexa(std::vector<std::string> arguments,
                       std::map<std::string, std::optional<std::string>> env = {}) const {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        run.env = {{"TOVEXA_SIMULATOR", scratch_ + "/board.state"}};
        run.env.insert(env.begin(), env.end());
        const std::string output = scratch_ + "/run-" + std::to_string(++runs_);
        fs::create_directory(output);
        return run_child(run, output);
    }
    // "(no trace)" stands in when the file can't be read, so a failing assertion shows that rather
    // than an empty string.
    std::string trace_text() const { return read_file(trace_).value_or("(no trace)"); }

    ScratchDir scratch_dir_{"tovexa-trace"};
    // Declared after scratch_dir_ so that member is built first. Moving it above would read the
    // path of an unbuilt object.
    std::string scratch_ = scratch_dir_.path();
    std::string trace_ = scratch_ + "/trace.txt";
    // Shared with the window runs made by hand, so run-N and window-N folders never reuse a
    // number.
    mutable int runs_ = 0;
};

// "   123.456 /dev/… event": every line, whatever its thread.
const std::regex TRACE_LINE(R"( *\d+\.\d{3} (/dev/\S+) (.+))");

TEST_F(TraceTest, AWriteIsTracedFromOpeningToClosingWithoutChangingItsOutput) {
    const auto write = tovexa({"write", TONE, "--trace", trace_});
    EXPECT_EQ(write.exit_status, 0) << write.err;
    EXPECT_EQ(write.out, "Son écrit avec succès.\n");
    // The trace goes only to its file: stderr must not mention it.
    EXPECT_FALSE(holds(write.err, "trace")) << write.err;

    const auto lines = lines_of(trace_text());
    // More than ten lines shows the whole exchange was traced, not just the opening.
    ASSERT_GT(lines.size(), 10u) << trace_text();
    std::smatch match;
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, match, TRACE_LINE)) << line;
        EXPECT_EQ(match[1], PORT) << line;
    }
    // The link opens at 1500000 baud on the first line, and the last line is its closing.
    EXPECT_TRUE(lines.front().ends_with(PORT + " ouverture à 1500000 bauds")) << lines.front();
    EXPECT_TRUE(lines.back().ends_with(PORT + " fermeture")) << lines.back();
    const std::string text = trace_text();
    for (const char* event : {" DTR activé\n", " RTS relâché\n", " DTR relâché\n",
                              " rien reçu en 50 ms\n", " envoyé ", " reçu "})
        EXPECT_TRUE(holds(text, event)) << event;
    // The pages between the first two and the last make one line.
    const std::regex summary(
        R"(… \d+ pages de son non détaillées \(\d+ octets, jusqu'à \d+\.\d{3}\))");
    // Exactly one summary line for the pages left out. On failure, the first 4000 characters of
    // the trace are shown.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&summary](const std::string& l) { return std::regex_search(l, summary); }),
        1)
        << text.substr(0, 4000);
    // The record read first and the write on the same link, then the
    // confirming read.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.ends_with(" fermeture"); }),
              2);
}

// Flash talks to the bootloader at 115200 baud. Each received line is traced as hex bytes followed
// by the same bytes as quoted text with escapes.
TEST_F(TraceTest, TheBootloaderSpeaksInLinesOfText) {
    const auto flash = tovexa({"flash", "--trace", trace_});
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    const std::string text = trace_text();
    EXPECT_TRUE(holds(text, PORT + " ouverture à 115200 bauds\n")) << text.substr(0, 2000);
    EXPECT_TRUE(holds(text,
                      " octets : 53 79 6e 63 68 72 6f 6e 69 7a 65 64 0d 0a "
                      "\"Synchronized\\r\\n\"\n"))
        << text.substr(0, 2000);
}

// TOVEXA_SIMULATOR_BOARDS makes three boards. Every line, whichever board wrote it, must still
// match the whole-line pattern, so lines from different boards never run into each other.
TEST_F(TraceTest, SeveralBoardsShareOneFileLineByLine) {
    const auto info =
        tovexa({"info", "--all", "--trace", trace_}, {{"TOVEXA_SIMULATOR_BOARDS", "3"}});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    std::set<std::string> ports;
    std::smatch match;
    for (const std::string& line : lines_of(trace_text())) {
        ASSERT_TRUE(std::regex_match(line, match, TRACE_LINE)) << line;
        ports.insert(match[1]);
    }
    // Every board shows up, named PORT, PORT-2 and PORT-3.
    EXPECT_EQ(ports, (std::set<std::string>{PORT, PORT + "-2", PORT + "-3"}));
}

TEST_F(TraceTest, DoctorTracesItsOpening) {
    const auto doctor = tovexa({"doctor", "--trace", trace_});
    EXPECT_EQ(doctor.exit_status, 0) << doctor.out;
    // The opening as the board operations open, then the question to the
    // bootloader, whose restart is traced too.
    const auto lines = lines_of(trace_text());
    // At least four lines, since the first three and the last are each checked.
    ASSERT_GE(lines.size(), 4u) << trace_text();
    EXPECT_TRUE(lines[0].ends_with(PORT + " ouverture à 1500000 bauds")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(PORT + " fermeture")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(PORT + " ouverture à 115200 bauds")) << lines[2];
    EXPECT_TRUE(lines.back().ends_with(PORT + " fermeture")) << lines.back();
}

// Every write to /dev/full fails with ENOSPC. The run still exits 0 and prints its information,
// and the lost trace is reported once, as a warning on err.
TEST_F(TraceTest, AFullDiskIsToldButTheOperationGoesOn) {
    const auto info = tovexa({"info", "--trace", "/dev/full"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    EXPECT_TRUE(holds(info.out, "Bruiteur KXV-A4611C98")) << info.out;
    EXPECT_EQ(info.err,
              "Attention : la trace /dev/full est incomplète : No space left on device\n");
}

// `--trace >(head -c 10)`: the reader leaves early; the run must not die of it.
TEST_F(TraceTest, AReaderThatLeavesEndsTheTraceNotTheRun) {
    AlarmGuard alarm(60);
    const std::string fifo = scratch_ + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Closed on exec, or the child would hold the pipe open itself.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The nonblocking open succeeds with no writer yet. This thread polls 100 ms at a time and
    // keeps a byte only when read returns exactly 1, stopping after ten bytes. It then closes the
    // reader, so the program's later writes find no reader.
    auto head = std::async(std::launch::async, [reader] {
        std::string taken;
        while (taken.size() < 10) {
            pollfd ready{reader, POLLIN, 0};
            char byte = 0;
            if (::poll(&ready, 1, 100) > 0 && ::read(reader, &byte, 1) == 1)
                taken += byte;
        }
        ::close(reader);
        return taken;
    });
    const auto info = tovexa({"info", "--trace", fifo});
    // Signal 0 means the child was not killed, for instance by SIGPIPE. The write failure is
    // reported as "Broken pipe" instead.
    EXPECT_EQ(info.signal, 0);
    EXPECT_EQ(info.exit_status, 0) << info.err;
    EXPECT_TRUE(holds(info.out, "Bruiteur KXV-A4611C98")) << info.out;
    EXPECT_EQ(info.err, "Attention : la trace " + fifo + " est incomplète : Broken pipe\n");
    EXPECT_EQ(head.get().size(), 10u);
}

// The simulated board keeps its memory in a file: a trace over it, before
// or after the board's first run, would leave the board unreadable.
TEST_F(TraceTest, ATraceOverTheSimulatedBoardsMemoryIsRefused) {
    // The first pass runs before board.state exists. The second runs after the info run at the end
    // of the first pass has made it.
    const std::string state = scratch_ + "/board.state";
    for (const bool first_run : {true, false}) {
        const auto run = tovexa({"info", "--trace", state});
        EXPECT_EQ(run.exit_status, 1) << first_run;
        EXPECT_EQ(run.err, "Erreur : la trace " + state + " effacerait " + state +
                               " : choisissez un autre fichier pour la trace\n")
            << first_run;
        // The file exists only on the second pass, so the refused trace never created board.state.
        EXPECT_EQ(fs::exists(state), !first_run) << "the trace made no file of its own";
        const auto info = tovexa({"info"});
        EXPECT_EQ(info.exit_status, 0) << info.err;
    }
}

// A terminal, the port, any device: the trace's text would go down that
// line, into the board's exchange or a user's terminal. Whatever the
// spelling, the run stops before any port opens.
TEST_F(TraceTest, ATraceOnAPortOrADeviceIsRefused) {
    // A pseudo-terminal pair: grantpt and unlockpt come before ptsname is used. The master stays
    // open so the test can poll it at the end for anything written to the terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a static buffer, so its name is copied into a string at once.
    const std::string terminal = ::ptsname(master);
    fs::create_symlink(terminal, scratch_ + "/terminal");
    // The test later expects PORT not to exist, so this link can dangle. The refusal can't rely on
    // opening what it points to.
    fs::create_symlink(PORT, scratch_ + "/port");
    const std::string refused =
        " nomme un port ou un périphérique, pas un fichier : son texte "
        "partirait sur cette ligne — choisissez un fichier pour la trace\n";
    const struct {
        const char* why;
        std::string trace;
    } cases[] = {
        {"a terminal", terminal},
        {"a link to a terminal", scratch_ + "/terminal"},
        {"another device", "/dev/urandom"},
        {"the simulated TOVEX's port", PORT},
        {"a link to the simulated port", scratch_ + "/port"},
        {"the simulated port spelt otherwise", "/dev/./cu.wchusbserial-tovexa-simulated"},
    };
    // Each spelling is tried twice: as --trace on a verb, and as TOVEXA_TRACE for the window
    // started with no arguments under a 10-second timeout. Both must stop with status 1 and the
    // same message.
    for (const auto& c : cases) {
        const auto run = tovexa({"info", "--trace", c.trace});
        EXPECT_EQ(run.exit_status, 1) << c.why;
        EXPECT_EQ(run.err, "Erreur : la trace " + c.trace + refused) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
        ChildRun window_run;
        window_run.program = "/usr/bin/timeout";
        window_run.argv = {"timeout", "10", TOVEXA_BINARY};
        window_run.env = {{"TOVEXA_SIMULATOR", scratch_ + "/board.state"},
                          {"TOVEXA_TRACE", c.trace},
                          {"QT_QPA_PLATFORM", "offscreen"}};
        const std::string output = scratch_ + "/window-" + std::to_string(++runs_);
        fs::create_directory(output);
        const auto window = run_child(window_run, output);
        EXPECT_EQ(window.exit_status, 1) << c.why;
        EXPECT_EQ(window.err, "Erreur : la trace " + c.trace + refused) << c.why;
    }
    // No file was created in the port's place by any of the refused runs.
    EXPECT_FALSE(fs::exists(PORT)) << "no file made in the port's place";
    EXPECT_FALSE(fs::exists(scratch_ + "/board.state")) << "no board was opened";
    // A zero timeout makes poll return at once, with 0 when nothing is waiting on the master.
    pollfd pending{master, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0) << "nothing was written to the terminal";
    ::close(master);
}

// The hard link shares the sound's file, so the refusal names the sound, not the link's own name:
// it is caught as the same file under another name.
TEST_F(TraceTest, ATraceThatCannotBeMadeStopsTheRunBeforeAnyPort) {
    const std::string sound = scratch_ + "/son.mp3";
    fs::copy_file(TONE, sound);
    fs::create_hard_link(sound, scratch_ + "/lien.mp3");
    const auto size = fs::file_size(sound);
    const struct {
        const char* why;
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {"a folder that does not exist",
         {"info", "--trace", scratch_ + "/nulle/part.txt"},
         "Erreur : impossible d'ouvrir la trace " + scratch_ +
             "/nulle/part.txt : No such file or directory\n"},
        {"the sound being written",
         {"write", sound, "--trace", sound},
         "Erreur : la trace " + sound + " effacerait " + sound +
             " : choisissez un autre fichier pour la trace\n"},
        {"a hard link to the sound",
         {"write", sound, "--trace", scratch_ + "/lien.mp3"},
         "Erreur : la trace " + scratch_ + "/lien.mp3 effacerait " + sound +
             " : choisissez un autre fichier pour la trace\n"},
    };
    for (const auto& c : cases) {
        const auto run = tovexa(c.arguments);
        EXPECT_EQ(run.exit_status, 1) << c.why;
        EXPECT_EQ(run.err, c.err) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
    }
    // An unchanged size shows that no refused trace truncated the sound.
    EXPECT_EQ(fs::file_size(sound), size) << "the sound is left whole";
    EXPECT_FALSE(fs::exists(scratch_ + "/board.state")) << "no board was opened";

    // An empty name is a usage error with status 2, not 1. starts_with is used because the usage
    // text follows the message.
    const auto usage = tovexa({"info", "--trace", ""});
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_TRUE(usage.err.starts_with("Erreur : tovexa info : --trace attend un nom de fichier\n"))
        << usage.err;
}

// Each verb lists the option in its options table, indented under a line break, but never on the
// first, usage line. convert does not mention it at all.
TEST_F(TraceTest, TheVerbsDescribeTheOptionWithoutLengtheningTheirUsage) {
    for (const char* verb : {"info", "write", "format", "flash", "doctor"}) {
        const auto help = tovexa({verb, "--help"});
        EXPECT_TRUE(holds(help.out, "\n  --trace FICHIER     enregistre dans FICHIER")) << help.out;
        EXPECT_FALSE(holds(help.out.substr(0, help.out.find('\n')), "--trace")) << help.out;
    }
    EXPECT_FALSE(holds(tovexa({"convert", "--help"}).out, "--trace"));
}

// The window is stopped from outside, as a user closes it: the reading of
// discovery is already in the trace, every line written as it happened.
TEST_F(TraceTest, TheWindowTracesItsDiscovery) {
    // GNU timeout stops the window after 10 s and exits 124. The offscreen platform and software
    // backend let it run without a display. The trace must already hold the opening, the 7-byte
    // send and the closing, so lines were written as they happened.
    ChildRun run;
    run.program = "/usr/bin/timeout";
    run.argv = {"timeout", "10", TOVEXA_BINARY};
    run.env = {{"TOVEXA_SIMULATOR", scratch_ + "/board.state"},
               {"TOVEXA_TRACE", trace_},
               {"QT_QPA_PLATFORM", "offscreen"},
               {"QT_QUICK_BACKEND", "software"}};
    const auto window = run_child(run, scratch_);
    EXPECT_EQ(window.exit_status, 124) << "still open when stopped\n" << window.err;
    const std::string text = trace_text();
    EXPECT_TRUE(holds(text, PORT + " ouverture à 1500000 bauds\n")) << text;
    EXPECT_TRUE(holds(text, " envoyé 7 octets : 43 3e 08 00 00 aa 55\n")) << text;
    EXPECT_TRUE(holds(text, PORT + " fermeture\n")) << text;
}

// The window opens no port, and shows nothing, before its trace is open.
TEST_F(TraceTest, TheWindowRefusesATraceItCannotOpen) {
    // With no verb, the program starts the window. It must exit 1 with the message, rather than
    // run until stopped.
    const auto window = tovexa(
        {}, {{"TOVEXA_TRACE", scratch_ + "/nulle/part.txt"}, {"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(window.exit_status, 1);
    EXPECT_EQ(window.err, "Erreur : impossible d'ouvrir la trace " + scratch_ +
                              "/nulle/part.txt : No such file or directory\n");
}

}  // namespace
}  // namespace tovexa::testing
