/*
 * Checks the persistent state of a SimulatedBoard: round trips through its text file, rejection of
 * malformed or foreign files, and the environment variables that choose the file and the board
 * count. It also checks the exclusive lock taken on acquire_port, saves cut short, saves through
 * symbolic links, and a spawned child. Each StoreTest gets its own temporary directory, named from
 * the process id and the test name, created in SetUp and removed in TearDown. Most tests write the
 * state with one board and read it back with a fresh SimulatedBoard and load. The hand-written
 * files here are a version line, keyword lines with hex or decimal fields, a flash line and a
 * closing end line.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "sim_fixture.h"

// environ is passed to posix_spawnp, so the child gets this process's environment.
extern char** environ;

namespace tovexa::sim::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A missing file gives empty text.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A flash line of the right size, so that a state is judged by its other lines.
const std::string FLASH_LINE = "flash " + std::string(2 * SIM_FLASH_SIZE, 'f') + "\n";

// For parametrised tests, the gtest name holds a slash, so dir is a nested folder, which
// create_directories builds.
struct StoreTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("tovexa-sim-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string path = (dir / "board.txt").string();
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(StoreTest, EveryCompletedChangeSurvivesARestart) {
    {
        SimulatedBoard board(path);
        // The 7-byte name holds a NUL and a non-UTF-8 byte. The format below wipes this sound, so
        // only "after" may survive.
        ASSERT_TRUE(board.store_sound({std::string("caf\xE9 \0x", 7), 9000, 0, 0x21, 1, 2, 3, 4}));
        // The date {7, 8, 26, 9} must read back as "07/08/2026 09h".
        board.format({7, 8, 26, 9});
        ASSERT_TRUE(board.store_sound({"after", 100, 0, 0x21, 5, 6, 26, 7}));
        // The flash edit must persist, and the final check expects the whole image to equal
        // valid_flash_image with only byte 100 changed.
        board.edit_flash([](Bytes& f) { f[100] = 0x42; });
    }
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    EXPECT_EQ(reloaded.sounds(), (std::vector<StoredSound>{{"after", 100, 0, 0x21, 5, 6, 26, 7}}));
    EXPECT_EQ(reloaded.format_date(), "07/08/2026 09h");
    EXPECT_EQ(reloaded.flash()[100], 0x42);
    EXPECT_EQ(reloaded.flash(), [] {
        Bytes f = valid_flash_image();
        f[100] = 0x42;
        return f;
    }());
}

TEST_F(StoreTest, TheDataASoundReceivedSurvivesARestart) {
    // 256 blank bytes plus 600 pattern bytes give the 856 recorded as the size.
    Bytes data(256, 0xFF);
    for (int i = 0; i < 600; ++i)
        data.push_back(static_cast<std::uint8_t>(i * 7));
    const StoredSound with_data{"data", 856, 0, 0x21, 1, 2, 26, 3, data};
    // Carries no data. Its 4096 bytes fill exactly one block.
    const StoredSound without{"none", 4096, 0, 0x21, 1, 2, 26, 4};
    {
        SimulatedBoard board(path);
        ASSERT_TRUE(board.store_sound(with_data));
        ASSERT_TRUE(board.store_sound(without));
    }
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    ASSERT_EQ(reloaded.sounds().size(), 2u);
    EXPECT_EQ(reloaded.sounds()[0].data, data);
    // The second sound's start comes back as 4096, after the first sound's single block, although
    // 0 was passed in. Its data stays empty.
    EXPECT_EQ(reloaded.sounds()[1], (StoredSound{"none", 4096, 4096, 0x21, 1, 2, 26, 4}));
}

TEST_F(StoreTest, AStateWrittenBeforeTheDataWasKeptStillLoads) {
    // A state with no data lines. The name field is hex, as the expected "old" shows, and the byte
    // field 33 is decimal, loading as 0x21.
    std::ofstream(path, std::ios::binary)
        << "TOVEXA-SIMULATED-BOARD 1\nformat_date 41\nsound 6f6c64 5000 0 33 9 8 26 7\n"
        << FLASH_LINE << "end\n";
    SimulatedBoard board;
    ASSERT_TRUE(board.load(path));
    EXPECT_EQ(board.sounds(), (std::vector<StoredSound>{{"old", 5000, 0, 0x21, 9, 8, 26, 7}}));
}

TEST_F(StoreTest, NamesWithAnyBytesRoundTrip) {
    SimulatedBoard board(path);
    // A NUL, a space, a newline and 0xFF, each of which the file's hex encoding must carry
    // through.
    const std::string name("\0 \n\xFF", 4);
    ASSERT_TRUE(board.store_sound({name, 1}));
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    ASSERT_EQ(reloaded.sounds().size(), 1u);
    EXPECT_EQ(reloaded.sounds()[0].name, name);
}

struct BadFileCase {
    const char* why;
    std::string content;  // nullopt-like: "<missing>" writes no file
};

class BadFiles : public StoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, LeaveAFreshBoard) {
    const auto& c = GetParam();
    if (c.content != "<missing>")
        std::ofstream(path, std::ios::binary) << c.content;
    SimulatedBoard board;
    // A failed load leaves the board as a fresh one: no sounds, the default format date and a
    // flash whose vector checksum is valid.
    EXPECT_FALSE(board.load(path)) << c.why;
    EXPECT_TRUE(board.sounds().empty()) << c.why;
    EXPECT_EQ(board.format_date(), SimulatedBoard().format_date()) << c.why;
    EXPECT_TRUE(vector_checksum_valid(board.flash())) << c.why;
}

// GOOD_HEAD has no flash line and no end line, so on its own it is a cut file.
const std::string GOOD_HEAD = "TOVEXA-SIMULATED-BOARD 1\nformat_date 41\nsound 41 1 0 33 1 1 1 1\n";

// "odd hex" is a single hex digit, and the byte field of 300 exceeds 255. A data line must follow
// a sound, and each sound may have only one.
INSTANTIATE_TEST_SUITE_P(
    Store, BadFiles,
    ::testing::Values(BadFileCase{"no file", "<missing>"}, BadFileCase{"another file", "hello\n"},
                      BadFileCase{"a later version", "TOVEXA-SIMULATED-BOARD 2\nend\n"},
                      BadFileCase{"cut before its end", GOOD_HEAD},
                      BadFileCase{"flash of the wrong size", GOOD_HEAD + "flash ffff\nend\n"},
                      BadFileCase{"a byte field out of range",
                                  "TOVEXA-SIMULATED-BOARD 1\nsound 41 1 0 300 1 1 1 1\nend\n"},
                      BadFileCase{"odd hex", "TOVEXA-SIMULATED-BOARD 1\nformat_date 4\nend\n"},
                      BadFileCase{"data of no sound",
                                  "TOVEXA-SIMULATED-BOARD 1\ndata ff\n" + FLASH_LINE + "end\n"},
                      BadFileCase{"a sound's data twice",
                                  GOOD_HEAD + "data ff\ndata ff\n" + FLASH_LINE + "end\n"},
                      BadFileCase{"data in odd hex",
                                  GOOD_HEAD + "data f\n" + FLASH_LINE + "end\n"}));

// Each test sets the variables it needs; none leaks into the next.
struct EnvironmentTest : StoreTest {
    // Unsets both variables before the base class removes the directory.
    void TearDown() override {
        ::unsetenv(SIMULATOR_ENV);
        ::unsetenv(SIMULATOR_BOARDS_ENV);
        StoreTest::TearDown();
    }
};

TEST_F(EnvironmentTest, TheVariableNamesTheFileReadWhenThePortOpens) {
    // With neither variable set, there are no simulated boards.
    EXPECT_TRUE(simulated_boards_from_environment().empty());

    ::setenv(SIMULATOR_ENV, "", 1);
    // An empty value gives one board that keeps its state in memory only.
    auto memory_only = simulated_boards_from_environment();
    ASSERT_EQ(memory_only.size(), 1u);
    ASSERT_TRUE(memory_only[0]->acquire_port());
    EXPECT_TRUE(memory_only[0]->sounds().empty());

    ::setenv(SIMULATOR_ENV, path.c_str(), 1);
    auto stored = simulated_boards_from_environment();
    ASSERT_EQ(stored.size(), 1u);
    // Written after the board was made, as by another process: the open sees it.
    {
        // This file is written after `stored` was made, and acquire_port reads it at that point.
        SimulatedBoard other(path);
        ASSERT_TRUE(other.store_sound({"kept", 1}));
    }
    ASSERT_TRUE(stored[0]->acquire_port());
    ASSERT_EQ(stored[0]->sounds().size(), 1u);
    stored[0]->format({1, 1, 26, 0});
    // Releasing after the format must leave the erased state saved, as the reload shows.
    stored[0]->release_port();
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    EXPECT_TRUE(reloaded.sounds().empty());
}

TEST_F(EnvironmentTest, SeveralBoardsEachKeepTheirOwnMemoryBesideTheNamedFile) {
    ::setenv(SIMULATOR_ENV, path.c_str(), 1);
    ::setenv(SIMULATOR_BOARDS_ENV, "3", 1);
    auto boards = simulated_boards_from_environment();
    ASSERT_EQ(boards.size(), 3u);
    std::set<std::string> serials;
    for (std::size_t k = 0; k < boards.size(); ++k) {
        ASSERT_TRUE(boards[k]->acquire_port()) << k;
        serials.insert(boards[k]->identity().serial);
        ASSERT_TRUE(boards[k]->store_sound({"son" + std::to_string(k), 1}));
    }
    // The first board keeps the default serial, and the set's size shows that the others get
    // distinct ones.
    EXPECT_EQ(boards[0]->identity().serial, "KXV-A4611C98");
    EXPECT_EQ(serials.size(), 3u);

    // The second and third boards keep their files beside the named one, with -2 or -3 before the
    // extension.
    const std::pair<std::string, std::string> files[] = {
        {"board.txt", "son0"}, {"board-2.txt", "son1"}, {"board-3.txt", "son2"}};
    for (const auto& [file, sound] : files) {
        SimulatedBoard reloaded;
        ASSERT_TRUE(reloaded.load((dir / file).string())) << file;
        ASSERT_EQ(reloaded.sounds().size(), 1u) << file;
        EXPECT_EQ(reloaded.sounds()[0].name, sound) << file;
    }
}

struct CountCase {
    const char* why;
    const char* value;
    std::size_t count;
};

class BoardCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(BoardCounts, StayWithinOneToTheMaximum) {
    // Only a whole positive decimal counts. Unset, empty, zero, negative or trailing text gives 1,
    // and anything above 16, even past every integer type, gives 16.
    EXPECT_EQ(simulated_board_count(GetParam().value), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Store, BoardCounts,
    ::testing::Values(CountCase{"not set", nullptr, 1}, CountCase{"empty", "", 1},
                      CountCase{"zero", "0", 1}, CountCase{"a word", "quatre", 1},
                      CountCase{"a number with a tail", "4x", 1}, CountCase{"negative", "-2", 1},
                      CountCase{"four", "4", 4}, CountCase{"the maximum", "16", 16},
                      CountCase{"one more", "17", 16},
                      CountCase{"too large for any integer", "99999999999999999999999", 16}));

TEST_F(StoreTest, ASecondHolderOfTheFileIsRefusedAndNothingIsLost) {
    // Two boards on one file stand for two processes: flock locks belong
    // to the open file, not to the process.
    SimulatedBoard first(path);
    // Opens the same path, so its lock request meets first's lock as another process's would.
    SimulatedBoard second(path);
    ASSERT_TRUE(first.acquire_port());
    auto refused = second.acquire_port();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Unable to acquire exclusive lock on serial port");

    // The lock follows the file through the saves that replace it.
    ASSERT_TRUE(first.store_sound({"premier", 1}));
    EXPECT_FALSE(second.acquire_port());
    first.release_port();

    ASSERT_TRUE(second.acquire_port());
    ASSERT_TRUE(second.store_sound({"second", 1}));
    second.release_port();
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    // second loaded first's save when it acquired the port, so the file holds both sounds in
    // order.
    ASSERT_EQ(reloaded.sounds().size(), 2u);
    EXPECT_EQ(reloaded.sounds()[0].name, "premier");
    EXPECT_EQ(reloaded.sounds()[1].name, "second");
}

struct ForeignCase {
    const char* why;
    std::string content;
};

class ForeignFiles : public StoreTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFiles, AreRefusedByNameAndLeftAsTheyAre) {
    std::ofstream(path, std::ios::binary) << GetParam().content;
    SimulatedBoard board(path);
    auto opened = board.acquire_port();
    ASSERT_FALSE(opened);
    EXPECT_EQ(
        opened.error(),
        "le fichier " + path + " n'est pas l'état d'un bruiteur simulé ; il est laissé tel quel");
    // The foreign file must stay unchanged, byte for byte.
    EXPECT_EQ(file_text(path), GetParam().content);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no file added beside it";
    // Refused, it is not held either: a later open tries again.
    EXPECT_EQ(board.acquire_port().error(), opened.error());
}

INSTANTIATE_TEST_SUITE_P(
    Store, ForeignFiles,
    ::testing::Values(ForeignCase{"notes", "courses : pain, lait\n"}, ForeignCase{"empty", ""},
                      ForeignCase{"random bytes", std::string("\x00\xFF\x13\x37\x8B\n\x01", 7)},
                      ForeignCase{"a cut state", GOOD_HEAD}));

TEST_F(StoreTest, AStateThatCannotBeCreatedFailsTheOpenWithTheSystemsText) {
    // /proc/nope does not exist, so creating the file fails with ENOENT, whose text ends the
    // message.
    SimulatedBoard board("/proc/nope/x.state");
    auto opened = board.acquire_port();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              "enregistrement de l'état simulé /proc/nope/x.state échoué: No such file or "
              "directory");
}

TEST_F(StoreTest, AStateThatCannotBeSavedFailsTheOperation) {
    serial::ManualClock clock;
    auto board = std::make_shared<SimulatedBoard>(path);
    auto connector = simulated_connector(board, clock, false);
    auto link = board::open_board_link(connector, SIMULATED_PORT_NAME, true);
    ASSERT_TRUE(link) << link.error();
    // Removing the directory after the open makes the next save fail.
    fs::remove_all(dir);

    Bytes payload(board::FORMAT_GUARD.begin(), board::FORMAT_GUARD.end());
    // Pads with 0x01 to ten bytes, the length of the other format payloads in these tests.
    payload.resize(10, 0x01);
    ASSERT_TRUE(board::send_request(*link, board::CMD_FORMAT, payload));
    auto reply = board::read_reply(*link);
    ASSERT_FALSE(reply) << "a format that was not kept must not be acknowledged";
    EXPECT_EQ(reply.error(),
              "enregistrement de l'état simulé " + path + " échoué: No such file or directory");
}

TEST_F(StoreTest, ASaveCutShortNeverReplacesTheState) {
    SimulatedBoard board(path);
    ASSERT_TRUE(board.acquire_port());
    ASSERT_TRUE(board.store_sound({"gardé", 1}));
    const std::string before = file_text(path);

    // A file size limit cuts the next save in the middle, as a full disk
    // or a crash would.
    rlimit saved{};
    // The old limits are kept so they can be restored right after the format.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // This save is cut. The failure is recorded, and storage_status reports it below.
    board.format({1, 1, 26, 0});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(board.storage_status());
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "the cut temporary is removed";
    board.release_port();
    // Acquiring again reloads from the file, which still holds the one sound saved earlier.
    ASSERT_TRUE(board.acquire_port()) << "the old state is still a whole one";
    EXPECT_EQ(board.sounds().size(), 1u);
}

// A program started while the port is held, as a player or a browser the
// application opens, must not carry the state file's lock away with it.
class SpawnedChild {
public:
    // Looks up sleep on PATH. pid_ stays -1 if the spawn fails, and started() then reports false.
    SpawnedChild() {
        char program[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {program, seconds, nullptr};
        if (::posix_spawnp(&pid_, program, nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    // Kills and reaps the child, so no zombie outlives the test.
    ~SpawnedChild() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

struct HeldCase {
    const char* why;
    bool saved_while_held;  // the lock has moved to the file a save put in place
};

class ChildOfAHolder : public StoreTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(ChildOfAHolder, DoesNotKeepTheLockOnceThePortIsReleased) {
    SimulatedBoard first(path);
    ASSERT_TRUE(first.acquire_port());
    if (GetParam().saved_while_held) {
        ASSERT_TRUE(first.store_sound({"gardé", 1}));
    }
    SpawnedChild child;
    ASSERT_TRUE(child.started());
    // The port is released while the child is still alive. If the child had inherited the lock's
    // descriptor, second's acquire would fail.
    first.release_port();

    SimulatedBoard second(path);
    EXPECT_TRUE(second.acquire_port()) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Store, ChildOfAHolder,
                         ::testing::Values(HeldCase{"the file was created by the open", false},
                                           HeldCase{"the file was replaced by a save", true}));

struct LinkCase {
    const char* why;
    bool target_exists;
};

class LinkedState : public StoreTest, public ::testing::WithParamInterface<LinkCase> {};

// A state kept elsewhere and named through a link stays there: the link is
// followed, not replaced by a file of its own.
TEST_P(LinkedState, SavesGoToTheLinksTarget) {
    fs::create_directories(dir / "kept");
    const std::string target = (dir / "kept" / "real.txt").string();
    // When the target should exist, acquiring and releasing a board on it creates that file first.
    if (GetParam().target_exists) {
        SimulatedBoard earlier(target);
        ASSERT_TRUE(earlier.acquire_port());
        earlier.release_port();
    }
    // The link's target is relative, so it resolves against the link's own folder, dir.
    fs::create_symlink("kept/real.txt", path);  // relative to the link's folder

    {
        SimulatedBoard board(path);
        ASSERT_TRUE(board.acquire_port()) << GetParam().why;
        ASSERT_TRUE(board.store_sound({"lié", 1})) << GetParam().why;
        board.release_port();
    }
    // Saves must write through the link, not replace it with a plain file.
    EXPECT_TRUE(fs::is_symlink(path)) << GetParam().why;
    SimulatedBoard reloaded(target);
    ASSERT_TRUE(reloaded.acquire_port()) << GetParam().why;
    ASSERT_EQ(reloaded.sounds().size(), 1u) << GetParam().why;
    EXPECT_EQ(reloaded.sounds()[0].name, "lié");
    // Only real.txt may remain in kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kept"), fs::directory_iterator()), 1)
        << "no temporary left beside the target";
}

INSTANTIATE_TEST_SUITE_P(Store, LinkedState,
                         ::testing::Values(LinkCase{"a link to a state", true},
                                           LinkCase{"a link to a state not made yet", false}));

}  // namespace
}  // namespace tovexa::sim::testing
