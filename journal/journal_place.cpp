/*
 * Decides where the journal database lives and prepares its folder and file with owner-only modes
 * before the database is opened. journal_place works only from the values it is passed;
 * journal_place_from_environment feeds it this process's variables, taking the home from the
 * password database when HOME is unset or empty. prepare_place then makes any missing folders
 * 0700, creates the file 0600 without truncating one that exists, and narrows wider modes on what
 * this user owns.
 */
#include "journal/journal_place.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/unique_fd.h"

namespace tovexa::journal {
namespace {

constexpr mode_t FOLDER_MODE = 0700;
constexpr mode_t FILE_MODE = 0600;

// The text is "{path} : {description}", with errno values described through the generic category.
Error failed(const std::string& path, int err) {
    return fail(path + " : " + std::generic_category().message(err));
}

// A bare file name has an empty parent, so the current folder is used. For example,
// "journal.sqlite" gives ".".
std::string parent_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Each missing folder of `path` is made 0700, from the top down.
Status make_folders(const std::string& path) {
    struct stat info {};
    // A path that exists passes only if it is a directory; a file in the way fails as ENOTDIR.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? Status{} : failed(path, ENOTDIR);
    // Only a missing path is created; any other stat error, such as a denied search, stops here.
    if (errno != ENOENT)
        return failed(path, errno);
    const std::string parent = parent_of(path);
    // The recursion ends where a path is its own parent, "/" for an absolute path and "." for a
    // relative one.
    if (parent != path) {
        if (auto made = make_folders(parent); !made)
            return made;
    }
    // EEXIST is accepted because the folder may have appeared between the stat and the mkdir.
    if (::mkdir(path.c_str(), FOLDER_MODE) != 0 && errno != EEXIST)
        return failed(path, errno);
    return {};
}

// Wider modes than `mode` narrowed, on what this user owns; a file owned
// by someone else is left for SQLite to open or refuse.
void narrow(const std::string& path, mode_t mode) {
    struct stat info {};
    // lstat does not follow a link, so a symlink is never changed. A path that cannot be read,
    // such as a -wal file not yet made, is skipped without error.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return;
    // Only bits beyond `mode` count. For example, 0644 & ~0600 leaves 044, so it becomes 0644 &
    // 0600 = 0600; a 0400 file is left as it is.
    if ((info.st_mode & 07777 & ~mode) != 0)
        (void)::chmod(path.c_str(), info.st_mode & mode);
}

std::string home_from_password_database() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

Result<JournalPlace> journal_place(const char* journal_env, const char* xdg_data_home,
                                   const char* home) {
    // An empty TOVEXA_JOURNAL counts as unset. A place it names has own_folder false, so its
    // folder keeps its modes.
    if (journal_env != nullptr && *journal_env != '\0')
        return JournalPlace{journal_env, false};
    const std::string home_folder = home ? home : "";
#ifdef __APPLE__
    (void)xdg_data_home;
    if (home_folder.empty())
        return fail("dossier personnel inconnu : définissez HOME ou TOVEXA_JOURNAL");
    const std::string folder = home_folder + "/Library/Application Support/Tovexa";
#else
    std::string folder;
    // A relative XDG_DATA_HOME is ignored and the home is used instead.
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        folder = std::string(xdg_data_home) + "/tovexa";
    } else {
        if (home_folder.empty())
            return fail("dossier personnel inconnu : définissez HOME ou TOVEXA_JOURNAL");
        folder = home_folder + "/.local/share/tovexa";
    }
#endif
    return JournalPlace{folder + "/" + JOURNAL_FILE_NAME, true};
}

Result<JournalPlace> journal_place_from_environment() {
    const char* home = std::getenv("HOME");
    // The fallback is looked up only when HOME is unset or empty. It is kept in a named string so
    // its c_str stays valid during the call.
    const std::string fallback = home && *home ? "" : home_from_password_database();
    return journal_place(std::getenv(JOURNAL_ENV), std::getenv("XDG_DATA_HOME"),
                         home && *home ? home : fallback.c_str());
}

Status prepare_place(const JournalPlace& place) {
    const std::string folder = parent_of(place.path);
    if (auto made = make_folders(folder); !made)
        return made;
    if (place.own_folder)
        narrow(folder, FOLDER_MODE);
    // Created here with its final mode, so that it never exists wider.
    const UniqueFd created(
        ::open(place.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE));
    // EEXIST means the file is already there; its mode is dealt with by the narrowing below.
    if (created.get() < 0 && errno != EEXIST)
        return failed(place.path, errno);
    // The empty suffix is the database file itself.
    for (const char* suffix : {"", "-wal", "-shm"})
        narrow(place.path + suffix, FILE_MODE);
    return {};
}

}  // namespace tovexa::journal
