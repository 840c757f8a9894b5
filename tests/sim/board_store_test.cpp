#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim_fixture.h"

namespace tovexa::sim::testing {
namespace {

namespace fs = std::filesystem;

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
        ASSERT_TRUE(board.store_sound({std::string("caf\xE9 \0x", 7), 9000, 0, 0x21, 1, 2, 3, 4}));
        board.format({7, 8, 26, 9});
        ASSERT_TRUE(board.store_sound({"after", 100, 0, 0x21, 5, 6, 26, 7}));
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

TEST_F(StoreTest, NamesWithAnyBytesRoundTrip) {
    SimulatedBoard board(path);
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
    EXPECT_FALSE(board.load(path)) << c.why;
    EXPECT_TRUE(board.sounds().empty()) << c.why;
    EXPECT_EQ(board.format_date(), SimulatedBoard().format_date()) << c.why;
    EXPECT_TRUE(vector_checksum_valid(board.flash())) << c.why;
}

const std::string GOOD_HEAD = "TOVEXA-SIMULATED-BOARD 1\nformat_date 41\nsound 41 1 0 33 1 1 1 1\n";

INSTANTIATE_TEST_SUITE_P(
    Store, BadFiles,
    ::testing::Values(BadFileCase{"no file", "<missing>"}, BadFileCase{"another file", "hello\n"},
                      BadFileCase{"a later version", "TOVEXA-SIMULATED-BOARD 2\nend\n"},
                      BadFileCase{"cut before its end", GOOD_HEAD},
                      BadFileCase{"flash of the wrong size", GOOD_HEAD + "flash ffff\nend\n"},
                      BadFileCase{"a byte field out of range",
                                  "TOVEXA-SIMULATED-BOARD 1\nsound 41 1 0 300 1 1 1 1\nend\n"},
                      BadFileCase{"odd hex", "TOVEXA-SIMULATED-BOARD 1\nformat_date 4\nend\n"}));

TEST_F(StoreTest, TheEnvironmentVariableNamesTheFile) {
    {
        SimulatedBoard board(path);
        ASSERT_TRUE(board.store_sound({"kept", 1}));
    }
    ::unsetenv(SIMULATOR_ENV);
    EXPECT_EQ(simulated_board_from_environment(), nullptr);

    ::setenv(SIMULATOR_ENV, "", 1);
    auto memory_only = simulated_board_from_environment();
    ASSERT_NE(memory_only, nullptr);
    EXPECT_TRUE(memory_only->sounds().empty());

    ::setenv(SIMULATOR_ENV, path.c_str(), 1);
    auto stored = simulated_board_from_environment();
    ::unsetenv(SIMULATOR_ENV);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->sounds().size(), 1u);
    stored->format({1, 1, 26, 0});
    SimulatedBoard reloaded;
    ASSERT_TRUE(reloaded.load(path));
    EXPECT_TRUE(reloaded.sounds().empty());
}

}  // namespace
}  // namespace tovexa::sim::testing
