#pragma once
// Which processes hold which device nodes open, read from a /proc tree, so
// that a busy port can be blamed on the program that has it.

#include <filesystem>
#include <string>
#include <vector>

namespace tovexa::serial {

struct ProcessFiles {
    int pid = 0;
    std::string name;                       // as the kernel keeps it (comm)
    std::vector<std::string> device_files;  // open descriptors' targets under /dev/
    // False when the descriptors could not be listed (another user's
    // process, for a user who is not root): it may hold any node.
    bool files_readable = true;
    friend bool operator==(const ProcessFiles&, const ProcessFiles&) = default;
};

// Every process visible under `proc_root`; those whose descriptors may not be
// read (another user's, without privileges) come with no device files and
// files_readable false. Empty where there is no /proc (macOS).
std::vector<ProcessFiles> read_processes(const std::filesystem::path& proc_root);

// "minicom (pid 812), screen (pid 90)" for the processes holding `node`,
// their names' control characters escaped; empty when none does.
std::string describe_holders(const std::vector<ProcessFiles>& processes, const std::string& node);

}  // namespace tovexa::serial
