#include "journal/set_aside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "journal/time_text.h"

namespace tovexa::journal {
namespace {

// Tries are bounded: a folder full of set-aside journals is no reason to loop.
constexpr int NAME_TRIES = 100;

Error failed(const std::string& path, int err) {
    return fail(path + " : " + std::generic_category().message(err));
}

// link() never replaces a name, so two processes setting aside at once
// cannot overwrite each other's copy. A file system without links gets a
// rename to a name just found free.
bool move_without_replacing(const std::string& from, const std::string& to, int& err) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    err = errno;
    if (err == EEXIST)
        return false;
    if (::access(to.c_str(), F_OK) == 0) {
        err = EEXIST;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    err = errno;
    return false;
}

}  // namespace

Result<FileIdentity> identity_of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return failed(path, errno);
    return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
}

Result<std::string> set_aside(const std::string& path, const FileIdentity& expected,
                              std::chrono::system_clock::time_point now) {
    auto current = identity_of(path);
    if (!current || !(*current == expected))
        return std::string();
    const std::string base = path + ".damaged-" + file_date_text(now);
    for (int n = 1; n <= NAME_TRIES; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        int err = 0;
        if (!move_without_replacing(path, aside, err)) {
            if (err == EEXIST)
                continue;
            return failed(path, err);
        }
        // Its companions go with it: the log may hold its latest changes,
        // and left behind it would be read into the new journal. The name
        // beside the one just taken is free but for a leftover of some
        // earlier setting aside: replaced rather than kept in the way.
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string from = path + suffix;
            if (::access(from.c_str(), F_OK) == 0 &&
                ::rename(from.c_str(), (aside + suffix).c_str()) != 0)
                return failed(from, errno);
        }
        return aside;
    }
    return failed(path, EEXIST);
}

std::string set_aside_text(const std::string& path, const std::string& aside,
                           const std::string& why) {
    return "le carnet " + path + " était endommagé (" + why + ") : il est mis de côté sous " +
           aside + " et un nouveau carnet est commencé";
}

}  // namespace tovexa::journal
