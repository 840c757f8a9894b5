// Loading the program's own modules: only from the folders given, the first
// that holds the module, and a failure the user can act on otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/own_module.h"
#include "scratch_dir.h"

namespace tovexa {
namespace {

namespace fs = std::filesystem;

// A real module of the program, built beside this test.
const fs::path BUILT_MODULE = TOVEXA_BUILT_MODULE;
const std::string MODULE_NAME = BUILT_MODULE.filename();
constexpr const char* ENTRY = TOVEXA_BUILT_MODULE_ENTRY;

class OwnModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        // The folders and files made here must not be writable by the group
        // for a user whose umask lets them be.
        ::umask(022);
    }

    ::tovexa::testing::ScratchDir scratch_dir_{"tovexa-module"};
    fs::path dir_ = scratch_dir_.path();
};

TEST_F(OwnModule, TheFirstFolderHoldingTheModuleGivesItsEntry) {
    const std::string empty = dir_ / "empty";
    const std::string named_like_it = dir_ / "folder";
    fs::create_directories(empty);
    // A folder bearing the module's name is not the module.
    fs::create_directories(fs::path(named_like_it) / MODULE_NAME);
    const Result<void*> entry =
        module_entry({empty, named_like_it, BUILT_MODULE.parent_path()}, MODULE_NAME, ENTRY);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_NE(*entry, nullptr);
}

TEST_F(OwnModule, FailuresSayWhatIsWrongAndToReinstall) {
    const std::string damaged = dir_ / "damaged";
    fs::create_directories(damaged);
    std::ofstream(fs::path(damaged) / MODULE_NAME) << "pas une bibliothèque\n";
    // Cut short by a full disk or an interrupted copy: its header promises
    // more than the file holds, which the system's loader meets with SIGBUS.
    const std::string truncated = dir_ / "truncated";
    fs::create_directories(truncated);
    fs::copy_file(BUILT_MODULE, fs::path(truncated) / MODULE_NAME);
    fs::resize_file(fs::path(truncated) / MODULE_NAME, 3000);
    // Built for another processor: one byte of its header (e_machine).
    const std::string foreign = dir_ / "foreign";
    fs::create_directories(foreign);
    fs::copy_file(BUILT_MODULE, fs::path(foreign) / MODULE_NAME);
    {
        std::fstream file(fs::path(foreign) / MODULE_NAME,
                          std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0x12);
        file.put('\x55');
    }
    struct Row {
        std::vector<std::string> directories;
        const char* entry;
        std::string starts;
        std::string holds;
    };
    const std::vector<Row> rows = {
        {{dir_ / "none", dir_ / "nor-here"},
         ENTRY,
         "module " + MODULE_NAME + " introuvable (cherché dans " + (dir_ / "none").string() + ", " +
             (dir_ / "nor-here").string() + ")",
         ""},
        {{}, ENTRY, "module " + MODULE_NAME + " introuvable (cherché dans aucun dossier)", ""},
        // The first one found is the one taken, even damaged: never another
        // that would happen to load.
        {{damaged, BUILT_MODULE.parent_path()},
         ENTRY,
         "module " + damaged + "/" + MODULE_NAME + " illisible : ",
         ""},
        {{truncated}, ENTRY, "module " + truncated + "/" + MODULE_NAME + " illisible : ", ""},
        {{foreign},
         ENTRY,
         "module " + foreign + "/" + MODULE_NAME +
             " illisible : ce n'est pas une bibliothèque de ce système",
         ""},
        {{BUILT_MODULE.parent_path()},
         "tovexa_module_v0",
         "module " + BUILT_MODULE.string() + " d'une autre version de Tovexa",
         "(tovexa_module_v0 absent)"},
    };
    for (const Row& row : rows) {
        const Result<void*> entry = module_entry(row.directories, MODULE_NAME, row.entry);
        ASSERT_FALSE(entry) << row.starts;
        EXPECT_EQ(entry.error().rfind(row.starts, 0), 0u) << entry.error();
        EXPECT_NE(entry.error().find(row.holds), std::string::npos) << entry.error();
        EXPECT_TRUE(entry.error().ends_with(" — réinstallez Tovexa")) << entry.error();
    }
}

// Another user who can change a module, or the folder it is in, could run
// code as whoever starts the program: such a module is refused, wherever it
// is found.
TEST_F(OwnModule, AModuleOthersMayChangeIsRefused) {
    const fs::path folder = dir_ / "modules";
    const fs::path module = folder / MODULE_NAME;
    fs::create_directories(folder);
    fs::copy_file(BUILT_MODULE, module);
    struct Row {
        fs::perms folder;
        fs::perms module;
        std::string error;  // empty: loaded
    };
    constexpr fs::perms rwxr_xr_x = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
    const std::string refused = "module " + module.string() + " refusé : ";
    const std::string reinstall = " — réinstallez Tovexa";
    const std::vector<Row> rows = {
        {rwxr_xr_x, rwxr_xr_x, ""},
        {rwxr_xr_x | fs::perms::group_write, rwxr_xr_x,
         refused + "son dossier " + folder.string() +
             " est modifiable par d'autres utilisateurs que son propriétaire" + reinstall},
        {rwxr_xr_x | fs::perms::others_write, rwxr_xr_x,
         refused + "son dossier " + folder.string() +
             " est modifiable par d'autres utilisateurs que son propriétaire" + reinstall},
        {rwxr_xr_x, rwxr_xr_x | fs::perms::group_write,
         refused + "le fichier est modifiable par d'autres utilisateurs que son propriétaire" +
             reinstall},
        {rwxr_xr_x, rwxr_xr_x | fs::perms::others_write,
         refused + "le fichier est modifiable par d'autres utilisateurs que son propriétaire" +
             reinstall},
    };
    for (const Row& row : rows) {
        fs::permissions(folder, row.folder);
        fs::permissions(module, row.module);
        const Result<void*> entry = module_entry({folder}, MODULE_NAME, ENTRY);
        if (row.error.empty()) {
            EXPECT_TRUE(entry) << entry.error();
        } else {
            ASSERT_FALSE(entry) << row.error;
            EXPECT_EQ(entry.error(), row.error);
        }
    }
}

// Root and the program's owner could replace the program itself; anybody
// else's module is refused, and so is a folder of theirs.
TEST_F(OwnModule, AModuleOfAnotherOwnerThanTheProgramsOrRootIsRefused) {
    const fs::path folder = dir_ / "modules";
    const fs::path module = folder / MODULE_NAME;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(BUILT_MODULE, module);
    // As root, the module is given to another account; otherwise the program
    // is said to be another account's.
    const bool root = ::geteuid() == 0;
    const uid_t stranger = root ? 65534 : ::geteuid() + 1;
    const uid_t program_owner = root ? 0 : stranger;
    if (root) {
        ASSERT_EQ(::chown(module.c_str(), stranger, static_cast<gid_t>(-1)), 0);
    }
    const std::string why = "le fichier appartient à un autre utilisateur (uid " +
                            std::to_string(root ? stranger : ::geteuid()) + ")";
    const Status refused = module_trusted(module, program_owner);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), why);
    // The same owner as the program's is trusted.
    EXPECT_TRUE(module_trusted(module, root ? stranger : ::geteuid()));

    if (root) {
        ASSERT_EQ(::chown(module.c_str(), 0, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(folder.c_str(), stranger, static_cast<gid_t>(-1)), 0);
        const Status folder_refused = module_trusted(module, 0);
        ASSERT_FALSE(folder_refused);
        EXPECT_EQ(folder_refused.error(), "son dossier " + folder.string() +
                                              " appartient à un autre utilisateur (uid 65534)");
    }
}

#ifdef __linux__
// A copy of the program elsewhere must not load another tree's modules, nor
// blame that tree when they fail: only its own folder is searched.
TEST(OwnModuleDirectories, OnlyTheProgramsOwnFolderIsSearched) {
    const std::string program = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(own_module_directories(),
              std::vector<std::string>{program + "/" + TOVEXA_MODULE_DIR_FROM_PROGRAM});
}
#endif

}  // namespace
}  // namespace tovexa
