// Where the journal lives, and that it is the owner's alone.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "journal_fixture.h"

namespace tovexa::journal::testing {
namespace {

struct PlaceCase {
    const char* why;
    const char* journal_env;
    const char* xdg_data_home;
    const char* home;
    // Also means journal_place is expected to fail.
    std::string path;  // empty: no place at all
    // Whether the folder is the program's own. The tests below narrow such a folder to 0700 but
    // leave a folder named through TOVEXA_JOURNAL as it is.
    bool own_folder;
};

class Places : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Places, FollowTheVariables) {
    const auto& c = GetParam();
    // The three values are given as arguments, with nullptr standing for an unset variable.
    auto place = journal_place(c.journal_env, c.xdg_data_home, c.home);
    if (c.path.empty()) {
        EXPECT_FALSE(place) << c.why;
        return;
    }
    ASSERT_TRUE(place) << c.why << ": " << place.error();
    EXPECT_EQ(place->path, c.path) << c.why;
    EXPECT_EQ(place->own_folder, c.own_folder) << c.why;
}

#ifdef __APPLE__
// On Apple systems XDG_DATA_HOME is given but plays no part: without TOVEXA_JOURNAL, the file goes
// under the home's Application Support folder.
INSTANTIATE_TEST_SUITE_P(
    Journal, Places,
    ::testing::Values(PlaceCase{"TOVEXA_JOURNAL names the file", "/tmp/j.sqlite", "/x",
                                "/Users/moi", "/tmp/j.sqlite", false},
                      PlaceCase{"the application support folder", nullptr, "/x", "/Users/moi",
                                "/Users/moi/Library/Application Support/Tovexa/journal.sqlite",
                                true},
                      PlaceCase{"no home", nullptr, nullptr, nullptr, "", false}));
#else
// Elsewhere the order is: TOVEXA_JOURNAL when set and non-empty, then an absolute XDG_DATA_HOME,
// then HOME/.local/share. With none of these there is no place.
INSTANTIATE_TEST_SUITE_P(
    Journal, Places,
    ::testing::Values(PlaceCase{"TOVEXA_JOURNAL names the file", "/tmp/j.sqlite", "/data",
                                "/home/moi", "/tmp/j.sqlite", false},
                      PlaceCase{"an empty TOVEXA_JOURNAL counts as unset", "", nullptr, "/home/moi",
                                "/home/moi/.local/share/tovexa/journal.sqlite", true},
                      PlaceCase{"XDG_DATA_HOME", nullptr, "/data", "/home/moi",
                                "/data/tovexa/journal.sqlite", true},
                      PlaceCase{"a relative XDG_DATA_HOME is ignored", nullptr, "data", "/home/moi",
                                "/home/moi/.local/share/tovexa/journal.sqlite", true},
                      PlaceCase{"no home, but XDG_DATA_HOME", nullptr, "/data", nullptr,
                                "/data/tovexa/journal.sqlite", true},
                      PlaceCase{"no home at all", nullptr, nullptr, nullptr, "", false}));
#endif

mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission bits along with setuid, setgid and sticky, and drops the file type. A
    // failed stat leaves info zeroed and yields 0.
    return info.st_mode & 07777;
}

// Whatever the umask says, the journal is the owner's alone.
TEST_F(JournalFixture, ANewJournalIsTheOwnersAlone) {
    // With umask 0, every mode below comes from the journal's own choice rather than a mask. The
    // old mask is restored right after the open so later tests are unaffected.
    const mode_t old_mask = ::umask(0);
    const std::string data = scratch / "share/tovexa";
    const JournalPlace own{data + "/journal.sqlite", true};
    auto opened = open_journal_at(own, options());
    ::umask(old_mask);
    ASSERT_TRUE(opened.journal) << opened.journal.error();
    // A write makes the -wal and -shm files exist for the checks below.
    write_and_confirm(*opened.journal, board, "a.wav", 3, 1);
    // Neither share nor share/tovexa exists before the open, so both are made, and each gets 0700.
    EXPECT_EQ(mode_of(scratch / "share"), 0700u) << "a missing parent too";
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(own.path), 0600u);
    EXPECT_EQ(mode_of(own.path + "-wal"), 0600u);
    EXPECT_EQ(mode_of(own.path + "-shm"), 0600u);
}

TEST_F(JournalFixture, WiderModesOfTovexasOwnFilesAreNarrowed) {
    const std::string data = scratch / "tovexa";
    // The folder and the three files exist beforehand with wider modes, 0755 and 0644.
    std::filesystem::create_directory(data);
    ::chmod(data.c_str(), 0755);
    const JournalPlace own{data + "/journal.sqlite", true};
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // An empty file for each name: the journal itself, its -wal and its -shm.
        std::ofstream(own.path + suffix).flush();
        ::chmod((own.path + suffix).c_str(), 0644);
    }
    auto opened = open_journal_at(own, options());
    ASSERT_TRUE(opened.journal) << opened.journal.error();
    EXPECT_EQ(mode_of(data), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(mode_of(own.path + suffix), 0600u) << suffix;
}

// TOVEXA_JOURNAL may name a file in a folder the owner shares on purpose.
TEST_F(JournalFixture, TheFolderTovexaJournalNamesIsLeftAsItIs) {
    ::chmod(scratch.path().c_str(), 0755);
    // The fixture's place(), inside the scratch folder just set to 0755.
    auto opened = open_journal_at(place(), options());
    ASSERT_TRUE(opened.journal) << opened.journal.error();
    // The folder keeps its 0755 while the file is still narrowed to 0600.
    EXPECT_EQ(mode_of(scratch.path()), 0755u);
    EXPECT_EQ(mode_of(path()), 0600u);
}

TEST_F(JournalFixture, AJournalThatCannotBeMadeSaysWhy) {
    const std::string file = scratch / "fichier";
    // A plain file sits where the journal's folder should be, so any path below it fails.
    std::ofstream(file) << "x";
    auto opened = open_journal_at(JournalPlace{file + "/journal.sqlite", false}, options());
    ASSERT_FALSE(opened.journal);
    // The message names the journal, then the path that failed and the system's reason.
    EXPECT_EQ(opened.journal.error(), "le carnet " + file +
                                          "/journal.sqlite ne peut pas être ouvert : " + file +
                                          " : Not a directory");
}

}  // namespace
}  // namespace tovexa::journal::testing
