#pragma once
// A folder of a test's own under the system's temporary folder, removed
// with everything in it when the test ends.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tovexa::testing {

class ScratchDir {
public:
    // `prefix` names the folder, so that one left behind by a crash says
    // which test made it. An empty path() when none could be made.
    explicit ScratchDir(const std::string& prefix) {
        std::string pattern = std::filesystem::temp_directory_path() / (prefix + "-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A missing refusal would block on a pipe or read a device for ever: the
// test is killed by SIGALRM rather than left hanging.
class AlarmGuard {
public:
    explicit AlarmGuard(unsigned seconds) { ::alarm(seconds); }
    ~AlarmGuard() { ::alarm(0); }
};

}  // namespace tovexa::testing
