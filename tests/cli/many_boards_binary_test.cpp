// Several simulated TOVEX at once through the built program: --all, --port
// given several times, the summary and the JSON array; and two processes
// that reach for the same board.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "child_process.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "wav_builder.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

// The first simulated board's port; the other boards' ports add -2, -3 and so on, and their state
// files are board-2.state, board-3.state and so on beside board.state.
const std::string PORT_1 = "/dev/cu.wchusbserial-tovexa-simulated";
const std::string PORT_2 = PORT_1 + "-2";
const std::string PORT_3 = PORT_1 + "-3";
// AUDIO_FIXTURES is a folder path set at build time; this MP3 is the short sound written in most
// tests.
const std::string TONE = AUDIO_FIXTURES "/tone_mono_44100.mp3";

class ManyBoardsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    // The first board's state file by default; the others are named by the caller.
    std::string state(const std::string& name = "board.state") const {
        return scratch_ + "/" + name;
    }
    // Each run collects its output in a folder of its own, so that runs may
    // overlap.
    ChildResult tovexa(std::vector<std::string> arguments, const std::string& boards) const {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        run.env = {{"TOVEXA_SIMULATOR", state()}, {"TOVEXA_SIMULATOR_BOARDS", boards}};
        // runs_ is atomic and mutable so that this const helper can count runs made from several
        // threads at once; the first run of a test writes into run-1, which the busy-board test
        // reads while that run goes on.
        const std::string output = scratch_ + "/run-" + std::to_string(++runs_);
        fs::create_directory(output);
        return run_child(run, output);
    }
    // Reads one board's state file afresh; a failed load is recorded as a test failure.
    std::vector<sim::StoredSound> sounds_in(const std::string& file) const {
        sim::SimulatedBoard board;
        EXPECT_TRUE(board.load(state(file))) << file;
        return board.sounds();
    }

    ScratchDir scratch_dir_{"tovexa-boards"};

    std::string scratch_ = scratch_dir_.path();
    // Raised by tovexa, also from the std::async thread.
    mutable std::atomic<int> runs_ = 0;
};

// Whether `part` occurs anywhere in `text`.
bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ManyBoardsTest, OneFailingBoardStopsNoneOfTheOthers) {
    // The second board's file is someone's notes: that board refuses to open.
    std::ofstream(state("board-2.state")) << "notes\n";

    // One board failing makes the whole command exit 1, while the two others are still written.
    const ChildResult write = tovexa({"write", TONE, "--all"}, "3");
    EXPECT_EQ(write.exit_status, 1) << write.err;
    // The board's reason, found unchanged on standard output, on standard error and in the JSON
    // error.
    const std::string refusal = "ouverture " + PORT_2 + " échouée: le fichier " +
                                state("board-2.state") +
                                " n'est pas l'état d'un bruiteur simulé ; il est laissé tel quel";
    // Lines start with the serial number once the board was read; the boards
    // finish in any order, the summary comes last.
    for (const char* serial : {"KXV-A4611C98", "KXV-A4611C9A"}) {
        // The two boards that opened, the first and the third, report under their serial.
        EXPECT_TRUE(holds(write.out, std::string(serial) + " : Son écrit avec succès.\n"))
            << write.out;
    }
    // After the serial lines come the summary line and then the failing board, named by its port
    // since it was never read.
    EXPECT_TRUE(write.out.ends_with("\n3 bruiteurs : 2 réussis, 1 échoué\n" + PORT_2 + " : " +
                                    refusal + "\n"))
        << write.out;
    // Standard error repeats the failure with the port and "Erreur : " in front.
    EXPECT_TRUE(holds(write.err, PORT_2 + " : Erreur : " + refusal + "\n")) << write.err;
    for (const char* file : {"board.state", "board-3.state"})
        EXPECT_EQ(sounds_in(file).size(), 1u) << file;

    // With --json, standard output holds only the array and the summary goes to standard error.
    const ChildResult info = tovexa({"info", "--all", "--json"}, "3");
    EXPECT_EQ(info.exit_status, 1) << info.err;
    EXPECT_TRUE(holds(info.err, "3 bruiteurs : 2 réussis, 1 échoué\n")) << info.err;
    // The array is in port order, unlike the text lines, and the failing board's entry holds only
    // its port and error.
    const QJsonArray boards = QJsonDocument::fromJson(QByteArray::fromStdString(info.out)).array();
    ASSERT_EQ(boards.size(), 3) << info.out;
    EXPECT_EQ(boards[0]["port"].toString().toStdString(), PORT_1);
    EXPECT_EQ(boards[0]["serial"].toString(), "KXV-A4611C98");
    EXPECT_EQ(boards[0]["sounds"].toArray().size(), 1);
    EXPECT_EQ(boards[1].toObject(), (QJsonObject{{"port", QString::fromStdString(PORT_2)},
                                                 {"error", QString::fromStdString(refusal)}}));
    EXPECT_EQ(boards[2]["serial"].toString(), "KXV-A4611C9A");
}

TEST_F(ManyBoardsTest, PortsNamedSeveralTimesAreTheBoardsWorkedOn) {
    // Only the two named ports are worked on, PORT_3 first; the summary counts two boards.
    const ChildResult info = tovexa({"info", "--port", PORT_3, "--port", PORT_1}, "3");
    EXPECT_EQ(info.exit_status, 0) << info.err;
    // Each board's lines stay together, whichever board finishes first.
    for (const char* serial : {"KXV-A4611C9A", "KXV-A4611C98"}) {
        const std::string board = serial;
        // Each board prints two lines, both opened by its serial; an empty board shows 0.0 s used
        // out of 126 s.
        EXPECT_TRUE(holds(info.out, board + " : Bruiteur " + board + " · 0 son(s)\n" + board +
                                        " : Mémoire : 0.0 s utilisées · 126.0 s disponibles "
                                        "(126 s au total)\n"))
            << info.out;
    }
    EXPECT_TRUE(info.out.ends_with("\n2 bruiteurs : 2 réussis, 0 échoué\n")) << info.out;
    // Four board lines and the summary make five newlines, so nothing else is printed.
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 5) << info.out;
}

TEST_F(ManyBoardsTest, FourBoardsAreWrittenFormattedAndFlashedInOneCommandEach) {
    const std::string summary = "4 bruiteurs : 4 réussis, 0 échoué\n";
    // --all may come before the file as well as after it.
    const ChildResult write = tovexa({"write", "--all", TONE}, "4");
    EXPECT_EQ(write.exit_status, 0) << write.err;
    EXPECT_TRUE(write.out.ends_with(summary)) << write.out;
    // The four state files: each board holds exactly the one sound.
    for (const char* file : {"board.state", "board-2.state", "board-3.state", "board-4.state"})
        EXPECT_EQ(sounds_in(file).size(), 1u) << file;

    // One format --all --yes empties all four boards.
    const ChildResult format = tovexa({"format", "--all", "--yes"}, "4");
    EXPECT_EQ(format.exit_status, 0) << format.err;
    EXPECT_TRUE(format.out.ends_with(summary)) << format.out;
    for (const char* file : {"board.state", "board-2.state", "board-3.state", "board-4.state"})
        EXPECT_TRUE(sounds_in(file).empty()) << file;

    // One flash --all reprograms all four, each reported on its own line under its port.
    const ChildResult flash = tovexa({"flash", "--all"}, "4");
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    EXPECT_TRUE(flash.out.ends_with(summary)) << flash.out;
    EXPECT_TRUE(holds(flash.out, PORT_1 + " : Programmation terminée avec succès.\n")) << flash.out;
}

// With several TOVEX, a bare « tovexa flash » would flash the first, healthy
// board: the remedy names the board's port, and running it as printed is
// what brings the board back.
TEST_F(ManyBoardsTest, TheRemedyForABoardAwaitingItsFirmwareNamesItsPort) {
    {
        // Edits board-2.state outside the program; the block ends before any run so the board
        // object is gone first. The serial becomes simulated_board_serial(1), and flash filled
        // with 0xFF is what the program reports as awaiting its firmware.
        sim::SimulatedBoard second(state("board-2.state"));
        auto identity = second.identity();
        identity.serial = sim::simulated_board_serial(1);
        second.set_identity(identity);
        second.edit_flash([](sim::Bytes& flash) { std::fill(flash.begin(), flash.end(), 0xFF); });
    }
    // The remedy must name the port, not a bare « tovexa flash ».
    const std::string remedy = "programmez-le : tovexa flash --port " + PORT_2 + "\n";
    // info --all has the remedy somewhere on standard error; each single-port verb ends its
    // standard error with it.
    const ChildResult all = tovexa({"info", "--all"}, "2");
    EXPECT_EQ(all.exit_status, 1) << all.err;
    EXPECT_TRUE(holds(all.err, remedy)) << all.err;
    const ChildResult one = tovexa({"info", "--port", PORT_2}, "2");
    EXPECT_EQ(one.exit_status, 1) << one.err;
    EXPECT_TRUE(one.err.ends_with(remedy)) << one.err;
    const ChildResult format = tovexa({"format", "--yes", "--port", PORT_2}, "2");
    EXPECT_TRUE(format.err.ends_with(remedy)) << format.err;
    const ChildResult write = tovexa({"write", TONE, "--port", PORT_2}, "2");
    EXPECT_TRUE(write.err.ends_with(remedy)) << write.err;

    // Running the remedy as printed flashes board 2, after which info --all succeeds for both
    // boards.
    const ChildResult flash = tovexa({"flash", "--port", PORT_2}, "2");
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    const ChildResult after = tovexa({"info", "--all"}, "2");
    EXPECT_EQ(after.exit_status, 0) << after.err;
}

// A sound long enough to keep its board busy for seconds.
std::string long_sound(const std::string& folder) {
    // Ten seconds at 44100 Hz mono, 441000 samples; (i % 100) * 300 goes up to 29700, which fits
    // int16.
    std::vector<std::int16_t> samples(10 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i % 100) * 300);
    const auto bytes = audio::testing::wav16(samples, 1, 44100);
    const std::string path = folder + "/long.wav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_F(ManyBoardsTest, ASecondProcessOnABoardInUseIsRefusedAndNothingIsLostSilently) {
    const std::string sound = long_sound(scratch_);
    // Started on its own thread; it is the first tovexa call of this test, so its output goes to
    // run-1.
    auto first = std::async(std::launch::async, [&] { return tovexa({"write", sound}, "1"); });
    // Once its pages flow, the first process holds the board for seconds.
    const std::string first_err = scratch_ + "/run-1/child.err";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holds(read_file(first_err).value_or(""), "1 %\n") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The second write to the same single board while the first holds it: refused with status 1
    // and the lock message, while the first ends with 0.
    const ChildResult second = tovexa({"write", TONE}, "1");
    const ChildResult done = first.get();
    EXPECT_EQ(done.exit_status, 0) << done.err;
    EXPECT_EQ(second.exit_status, 1) << second.err;
    EXPECT_TRUE(
        holds(second.err, "Erreur : ouverture " + PORT_1 +
                              " échouée: Unable to acquire exclusive lock on serial port\n"))
        << second.err;
    // Only the first write's sound is on the board: the refused write left nothing half written.
    const auto kept = sounds_in("board.state");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "long.wav");
}

// The doctor opens every TOVEX it lists and asks each whether its board
// waits in its bootloader; each line names its port, and so does the remedy,
// which is the one that works.
TEST_F(ManyBoardsTest, DoctorChecksEveryBoardAndNamesItsPort) {
    // The second board's file is someone's notes: that board refuses to open.
    std::ofstream(state("board-2.state")) << "notes\n";
    {
        // Only the first 1024 bytes of flash are set to 0xFF, and the board is reported as
        // awaiting its firmware.
        sim::SimulatedBoard third(state("board-3.state"));  // saves every change
        third.edit_flash(
            [](sim::Bytes& flash) { std::fill(flash.begin(), flash.begin() + 1024, 0xFF); });
    }
    // The full line expected for board 3: the board's state and a remedy naming PORT_3.
    const std::string waiting = PORT_3 +
                                " : Le bruiteur attend son firmware (programmation interrompue ?) "
                                "— programmez-le : tovexa flash --port " +
                                PORT_3;
    // The same refusal text as in OneFailingBoardStopsNoneOfTheOthers.
    const std::string refused = "ouverture " + PORT_2 + " échouée: le fichier " +
                                state("board-2.state") +
                                " n'est pas l'état d'un bruiteur simulé ; il est laissé tel quel";

    const ChildResult doctor = tovexa({"doctor"}, "3");
    EXPECT_EQ(doctor.exit_status, 1) << doctor.out;
    // The two boards that open are reported OK by port.
    for (const std::string& port : {PORT_1, PORT_3})
        EXPECT_TRUE(holds(doctor.out,
                          "OK : Ouverture de " + port + " réussie : Tovexa peut s'en servir.\n"))
            << port << "\n"
            << doctor.out;
    EXPECT_TRUE(holds(doctor.out, "PROBLÈME : " + refused + "\n")) << doctor.out;
    EXPECT_TRUE(holds(doctor.out, "PROBLÈME : " + waiting + "\n")) << doctor.out;
    // No line may end with the remedy lacking its port.
    EXPECT_FALSE(holds(doctor.out,
                       "attend son firmware (programmation interrompue ?) — "
                       "programmez-le : tovexa flash\n"))
        << doctor.out;
    // Standard error holds exactly the two problems, board 2's refusal first.
    EXPECT_EQ(doctor.err, "Erreur : " + refused + "\nErreur : " + waiting + "\n");

    // With the notes file gone and board 3 flashed through its own remedy, the next doctor must
    // report no problem and write nothing to standard error.
    fs::remove(state("board-2.state"));
    const ChildResult flash = tovexa({"flash", "--port", PORT_3}, "3");
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    const ChildResult after = tovexa({"doctor"}, "3");
    EXPECT_EQ(after.exit_status, 0) << after.out << after.err;
    EXPECT_EQ(after.err, "");
}

}  // namespace
}  // namespace tovexa::testing
