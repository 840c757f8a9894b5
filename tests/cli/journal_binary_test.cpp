// The journal from the command line, end to end: the built program against
// simulated boards whose state files keep every page each sound received,
// so that a sound written back from the journal can be compared byte for
// byte with the one first written.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "child_process.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "wav_builder.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

// The first simulated board's port; PORT_2 is the second, which exists because every run sets
// TOVEXA_SIMULATOR_BOARDS to 2.
const std::string PORT_1 = "/dev/cu.wchusbserial-tovexa-simulated";
const std::string PORT_2 = PORT_1 + "-2";

class JournalBinaryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    // The state file of the board at `index`, derived by sim::simulated_state_path from the base
    // path the runs give as TOVEXA_SIMULATOR; index 0 is PORT_1's board and 1 is PORT_2's.
    std::string state(std::size_t index = 0) const {
        return sim::simulated_state_path(scratch_ + "/board.state", index);
    }
    // The journal's database in the scratch folder, shared by every run that does not override
    // TOVEXA_JOURNAL.
    std::string journal() const { return scratch_ + "/carnet.sqlite"; }

    // Each run collects its output in a folder of its own, so that runs may
    // overlap; all share the journal unless `env` says otherwise.
    ChildRun run_of(std::vector<std::string> arguments,
                    std::map<std::string, std::optional<std::string>> env = {}) const {
        // Only describes the run; the killed-remove test starts it by hand with fork and execv,
        // and the two-process test passes it to run_child itself.
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        // The defaults: two simulated boards on the scratch state files and the scratch journal.
        run.env = {{"TOVEXA_SIMULATOR", scratch_ + "/board.state"},
                   {"TOVEXA_SIMULATOR_BOARDS", "2"},
                   {"TOVEXA_JOURNAL", journal()}};
        // Entries in `env` replace a default of the same name or add a new one, such as
        // TOVEXA_JOURNAL=/dev/full or TOVEXA_SIMULATOR_FAULTS.
        for (auto& [name, value] : env)
            run.env[name] = value;
        return run;
    }
    ChildResult tovexa(std::vector<std::string> arguments,
                       std::map<std::string, std::optional<std::string>> env = {}) {
        // runs_ is raised before use, so the first run of a test writes into run-1; the other
        // thread in TwoProcessesWritingAtOnceAreBothRecorded uses its own "other" folder and does
        // not touch runs_.
        const std::string output = scratch_ + "/run-" + std::to_string(++runs_);
        fs::create_directory(output);
        return run_child(run_of(std::move(arguments), std::move(env)), output);
    }

    // Reads the board's state file afresh from disk; a failed load is recorded as a test failure
    // but does not stop the test.
    std::vector<sim::StoredSound> sounds_in(std::size_t index = 0) const {
        sim::SimulatedBoard board;
        EXPECT_TRUE(board.load(state(index))) << state(index);
        return board.sounds();
    }

    // A sound of `pages` pages whose samples depend on `seed`, so that no
    // two sounds share a page.
    std::string sound_file(const std::string& name, int seed, int pages) const {
        // pages * 170 samples, e.g. 12 pages give 2040. The sum before % is never negative, so
        // each sample lies in -10000..9999 and fits int16; for seed 1, sample 0 is 1013 - 10000 =
        // -8987.
        std::vector<std::int16_t> samples;
        for (int i = 0; i < pages * 170; ++i)
            samples.push_back(static_cast<std::int16_t>((i * 37 + seed * 1013) % 20000 - 10000));
        // wav16 builds the WAV bytes, written in binary mode under `name` in the scratch folder.
        const audio::testing::Bytes file = audio::testing::wav16(samples);
        const std::string path = scratch_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return path;
    }

    // Three sounds written on the board of `port`; their stored form.
    std::vector<sim::StoredSound> write_three(const std::string& port = PORT_1) {
        // Seeds 1, 2, 3 and sizes of 12, 16 and 20 pages, so each sound differs in both pages and
        // length.
        const char* names[] = {"sirene.wav", "klaxon.wav", "cloche.wav"};
        for (int i = 0; i < 3; ++i) {
            const auto write =
                tovexa({"write", sound_file(names[i], i + 1, 12 + 4 * i), "--port", port});
            EXPECT_EQ(write.exit_status, 0) << write.err;
            // A write that warns (« Attention ») has not been recorded in the journal, and the
            // restores below need all three recorded.
            EXPECT_EQ(write.err.find("Attention"), std::string::npos) << write.err;
        }
        // Any port other than PORT_1 is read as the board at index 1.
        const auto sounds = sounds_in(port == PORT_1 ? 0 : 1);
        EXPECT_EQ(sounds.size(), 3u);
        for (const auto& sound : sounds)
            EXPECT_FALSE(sound.data.empty()) << sound.name;
        return sounds;
    }

    ScratchDir scratch_dir_{"tovexa-journal-cli"};
    // Built after scratch_dir_, whose path it copies.
    std::string scratch_ = scratch_dir_.path();
    // Counts this fixture's runs to name their output folders.
    int runs_ = 0;
};

// What a board received for each sound, name and pages, without the places
// and dates that a write back changes.
std::vector<std::pair<std::string, decltype(sim::StoredSound::data)>> contents(const std::vector<sim::StoredSound>& sounds) {
    // Keeps each sound's name and data in board order and drops its other fields, so boards
    // compare equal when they hold the same pages even after a write back has moved them.
    std::vector<std::pair<std::string, decltype(sim::StoredSound::data)>> result;
    for (const auto& sound : sounds)
        result.emplace_back(sound.name, sound.data);
    return result;
}

TEST_F(JournalBinaryTest, RemovingTheSecondSoundKeepsTheOthersPagesByteForByte) {
    // Three sounds of 12, 16 and 20 pages on PORT_1's board.
    const auto before = write_three();
    // Without --yes the remove is refused with status 2.
    const auto refused = tovexa({"remove", "2", "--port", PORT_1});
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    // Compared with every field, places and dates included, since nothing may have been touched.
    EXPECT_EQ(sounds_in(), before) << "nothing is erased without --yes";

    const auto removed = tovexa({"remove", "2", "--yes", "--port", PORT_1});
    ASSERT_EQ(removed.exit_status, 0) << removed.err;
    // Removing sound 2 rewrites the two others: standard output reports the removal and two sounds
    // rewritten.
    EXPECT_NE(removed.out.find("Son 2 « klaxon.wav » retiré, 2 sons réécrits."),
              std::string::npos)
        << removed.out;
    // Progress goes to standard error and counts among the sounds being rewritten, so cloche.wav,
    // third on the board, is sound 2 of 2 there.
    EXPECT_NE(removed.err.find("Son 2/2 « cloche.wav »…"), std::string::npos) << removed.err;
    // What is left is the first and third sounds, page for page.
    EXPECT_EQ(contents(sounds_in()), contents({before[0], before[2]}));
}

// A sound the journal does not keep would be lost by the format: refused
// before anything is erased, with or without --yes.
TEST_F(JournalBinaryTest, ARemoveThatWouldLoseASoundIsRefusedBeforeTheFormat) {
    for (int i = 0; i < 3; ++i) {
        const char* names[] = {"sirene.wav", "klaxon.wav", "cloche.wav"};
        std::map<std::string, std::optional<std::string>> env;
        // The third write uses /dev/full as its journal, so that sound is on the board but not in
        // the journal.
        if (i == 2)
            env["TOVEXA_JOURNAL"] = "/dev/full";
        const auto write =
            tovexa({"write", sound_file(names[i], i + 1, 4), "--port", PORT_1}, env);
        ASSERT_EQ(write.exit_status, 0) << write.err;
    }
    const auto before = sounds_in();
    // Removing sound 1 means rewriting sounds 2 and 3 after a format, and sound 3 could not be
    // rewritten: status 1 even with --yes, and the board is left as it was.
    const auto refused = tovexa({"remove", "1", "--yes", "--port", PORT_1});
    EXPECT_EQ(refused.exit_status, 1) << refused.err;
    EXPECT_NE(refused.err.find("le son 3 « cloche.wav » n'est pas dans le carnet : il serait perdu"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(sounds_in(), before);
}

TEST_F(JournalBinaryTest, AFormattedBoardIsRestoredByteForByte) {
    const auto before = write_three();
    // The format empties the board; the reading that follows suggests « tovexa restore » on
    // standard error.
    ASSERT_EQ(tovexa({"format", "--yes", "--port", PORT_1}).exit_status, 0);
    ASSERT_TRUE(sounds_in().empty());
    const auto info = tovexa({"info", "--port", PORT_1});
    EXPECT_NE(info.err.find("tovexa restore"), std::string::npos)
        << "the reading offers the set back: " << info.err;

    // Restore with no source: the journal's set for this board is written back, and all three come
    // back with the same pages.
    const auto restored = tovexa({"restore", "--port", PORT_1});
    ASSERT_EQ(restored.exit_status, 0) << restored.err;
    EXPECT_NE(restored.out.find("3 sons restaurés."), std::string::npos) << restored.out;
    EXPECT_EQ(contents(sounds_in()), contents(before));
}

TEST_F(JournalBinaryTest, ACopyFromAnotherBoardAndAnExportedFileGiveTheSamePages) {
    const auto before = write_three(PORT_1);
    // The serial of board 0 names its set in the journal; restore --from writes that set onto
    // PORT_2's board, index 1.
    const std::string serial = sim::simulated_board_serial(0);
    const auto copied = tovexa({"restore", "--from", serial, "--port", PORT_2});
    ASSERT_EQ(copied.exit_status, 0) << copied.err;
    EXPECT_EQ(contents(sounds_in(1)), contents(before));

    // The export carries the set to another computer: a journal of its own.
    const std::string file = scratch_ + "/sons.tovexa";
    // The export writes board 0's set into a file; PORT_2's board is then formatted and restored
    // from that file with a journal path that has never been used, so only the file can supply the
    // pages.
    const auto exported = tovexa({"export", "--serial", serial, "-o", file});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    ASSERT_EQ(tovexa({"format", "--yes", "--port", PORT_2}).exit_status, 0);
    const auto elsewhere = tovexa({"restore", "--from-file", file, "--port", PORT_2},
                                  {{"TOVEXA_JOURNAL", scratch_ + "/autre.sqlite"}});
    ASSERT_EQ(elsewhere.exit_status, 0) << elsewhere.err;
    EXPECT_EQ(contents(sounds_in(1)), contents(before));
}

// A board that holds other sounds is formatted before a copy: not without
// --yes, and nothing erased meanwhile.
TEST_F(JournalBinaryTest, ACopyOntoABoardHoldingSoundsWaitsForYes) {
    // Board 0 gets three sounds, board 1 one of its own.
    write_three(PORT_1);
    ASSERT_EQ(tovexa({"write", sound_file("autre.wav", 9, 4), "--port", PORT_2}).exit_status, 0);
    const auto held = sounds_in(1);
    const auto refused =
        tovexa({"restore", "--from", sim::simulated_board_serial(0), "--port", PORT_2});
    // Status 2, as for the other refusals that wait for --yes, and the message counts the one
    // sound the target holds.
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_NE(refused.err.find("la copie formate d'abord le bruiteur, qui tient 1 son : relancez "
                               "avec --yes pour confirmer"),
              std::string::npos)
        << refused.err;
    // The held sound is still there, every field unchanged.
    EXPECT_EQ(sounds_in(1), held);
}

// The cable pulled as the first sound is sent back, after the format: the
// board is left empty, the failure says how to finish, and restore does.
TEST_F(JournalBinaryTest, ARemoveCutAfterItsFormatIsFinishedByRestore) {
    const auto before = write_three();
    // TOVEXA_SIMULATOR_FAULTS is a setting the simulator reads; with this value the remove must
    // fail with status 1 after the format, and its message must name « tovexa restore ».
    const auto cut = tovexa({"remove", "2", "--yes", "--port", PORT_1},
                            {{"TOVEXA_SIMULATOR_FAULTS", "hangup=header"}});
    EXPECT_EQ(cut.exit_status, 1);
    EXPECT_NE(cut.err.find("tovexa restore"), std::string::npos) << cut.err;
    // The format has happened and nothing has been written back yet.
    ASSERT_TRUE(sounds_in().empty());

    // A plain restore then finishes the remove: the result is sounds 1 and 3, not all three.
    const auto finished = tovexa({"restore", "--port", PORT_1});
    ASSERT_EQ(finished.exit_status, 0) << finished.err;
    EXPECT_EQ(contents(sounds_in()), contents({before[0], before[2]}));
}

// Killed outright between the format and the sounds: the same.
TEST_F(JournalBinaryTest, ARemoveKilledAfterItsFormatIsFinishedByRestore) {
    const auto before = write_three();
    // Only the description of the run, so that the child can be started by hand and killed partway
    // through.
    const ChildRun run = run_of({"remove", "2", "--yes", "--port", PORT_1});
    // The environment strings are built before fork; every value is set, the defaults all having
    // one and no override being given, so *value is valid. putenv keeps the pointer it is given,
    // which stays valid in the child until execv.
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : run.env)
        env_texts.push_back(name + "=" + *value);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Added to the environment the child inherits from the test process.
        for (const auto& text : env_texts)
            ::putenv(const_cast<char*>(text.c_str()));
        // The killed child's output is discarded; it has no run folder.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& word : run.argv)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(run.program.c_str(), argv.data());
        ::_exit(127);
    }
    // The state file is replaced whole at each change: the format shows as
    // fewer sounds than three.
    bool formatted = false;
    // Up to 6000 polls of 5 ms, about 30 seconds; each poll loads the state file anew and stops
    // once fewer than three sounds are on the board.
    for (int i = 0; i < 6000 && !formatted; ++i) {
        sim::SimulatedBoard board;
        formatted = board.load(state()) && board.sounds().size() < 3;
        if (!formatted)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(formatted);
    // A normal exit would mean the remove finished before the kill, so no interrupted remove was
    // tested.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the remove ended before it was killed";
    ASSERT_LT(sounds_in().size(), 3u);

    // As after the pulled cable, a plain restore leaves sounds 1 and 3.
    const auto finished = tovexa({"restore", "--port", PORT_1});
    ASSERT_EQ(finished.exit_status, 0) << finished.err;
    EXPECT_EQ(contents(sounds_in()), contents({before[0], before[2]}));
}

// The journal cannot be written (its folder is a file, or the disk is
// full): the write goes on and says why it is not recorded.
TEST_F(JournalBinaryTest, AJournalThatCannotBeWrittenNeverStopsAWrite) {
    // A plain file where the first case expects a folder, so the journal beneath it cannot be
    // made.
    std::ofstream(scratch_ + "/pas-un-dossier") << "x";
    struct Case {
        std::string journal;
        const char* reason;
    };
    const Case cases[] = {{scratch_ + "/pas-un-dossier/carnet.sqlite", "folder is a file"},
                          {"/dev/full", "a disk that is full"}};
    // Each case writes one 3-page sound to PORT_1 with its own journal path.
    for (const Case& row : cases) {
        const auto write = tovexa({"write", sound_file("a.wav", 1, 3), "--port", PORT_1},
                                  {{"TOVEXA_JOURNAL", row.journal}});
        // The write succeeds with status 0 and reports success, while standard error warns that it
        // was not recorded in the journal.
        EXPECT_EQ(write.exit_status, 0) << row.reason << "\n" << write.err;
        EXPECT_NE(write.err.find("Attention : "), std::string::npos) << row.reason << write.err;
        EXPECT_NE(write.err.find("n'a pas été inscrit au carnet"), std::string::npos) << row.reason << write.err;
        EXPECT_NE(write.out.find("Son écrit avec succès."), std::string::npos) << row.reason;
    }
    // One sound per case, both on the same board: two in all.
    EXPECT_EQ(sounds_in().size(), 2u);
}

TEST_F(JournalBinaryTest, TwoProcessesWritingAtOnceAreBothRecorded) {
    // Runs alongside the main thread's write, on the other board and with its own output folder,
    // both sharing one journal; each sound has 30 pages, so the two writes overlap in time.
    std::thread other([&] {
        const std::string output = scratch_ + "/other";
        fs::create_directory(output);
        const auto write =
            run_child(run_of({"write", sound_file("deux.wav", 2, 30), "--port", PORT_2}), output);
        EXPECT_EQ(write.exit_status, 0) << write.err;
        EXPECT_EQ(write.err.find("Attention"), std::string::npos) << write.err;
    });
    const auto write = tovexa({"write", sound_file("un.wav", 1, 30), "--port", PORT_1});
    other.join();
    EXPECT_EQ(write.exit_status, 0) << write.err;
    EXPECT_EQ(write.err.find("Attention"), std::string::npos) << write.err;
    // history --all lists the journal over every board; neither name may be marked as missing from
    // it.
    const auto history = tovexa({"history", "--all"});
    EXPECT_EQ(history.exit_status, 0) << history.err;
    EXPECT_NE(history.out.find("un.wav"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("deux.wav"), std::string::npos) << history.out;
    EXPECT_EQ(history.out.find("pas dans le carnet"), std::string::npos) << history.out;
}

TEST_F(JournalBinaryTest, ADamagedJournalIsSetAsideAndSaidOnce) {
    // 8192 bytes of 'x' where the journal is expected, which cannot be read as a database.
    std::ofstream(journal()) << std::string(8192, 'x');
    const auto first = tovexa({"write", sound_file("a.wav", 1, 3), "--port", PORT_1});
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_NE(first.err.find("Attention : "), std::string::npos) << first.err;
    std::size_t set_aside = 0;
    // Counts the entries whose name starts with carnet.sqlite, is not exactly it and holds 8192
    // bytes, the damaged file kept aside; each bool adds 0 or 1.
    for (const auto& entry : fs::directory_iterator(scratch_))
        set_aside += entry.path().filename().string().starts_with("carnet.sqlite") &&
                     entry.path().filename() != "carnet.sqlite" &&
                     fs::file_size(entry.path()) == 8192;
    EXPECT_EQ(set_aside, 1u) << "the damaged file is kept beside the new one";

    // The second write gives no warning: the new journal works, and the history of PORT_1 lists
    // b.wav.
    const auto second = tovexa({"write", sound_file("b.wav", 2, 3), "--port", PORT_1});
    EXPECT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(second.err.find("Attention"), std::string::npos) << second.err;
    const auto history = tovexa({"history", "--port", PORT_1});
    EXPECT_NE(history.out.find("b.wav"), std::string::npos) << history.out;
}

}  // namespace
}  // namespace tovexa::testing
