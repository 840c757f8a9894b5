/*
 * Walks a /proc-style tree in which each directory named by a positive decimal number is a
 * process: its comm file gives the name, and the symlinks in its fd directory are followed,
 * keeping targets that start with /dev/. read_processes gathers these records and sorts them by
 * pid. describe_holders then picks the records that list a given node and joins their escaped
 * names with their pids. A failure while listing ends that listing and keeps what was gathered,
 * rather than failing the call.
 */
#include "serial/process_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/utf8.h"

namespace tovexa::serial {
namespace {

namespace fs = std::filesystem;

std::optional<int> pid_of(const std::string& name) {
    int pid = 0;
    const char* end = name.data() + name.size();
    // The whole name must parse: "self" fails, "12a" stops short of the end and "0" is refused by
    // the pid check, while "812" gives 812.
    const auto [stop, error] = std::from_chars(name.data(), end, pid);
    if (error != std::errc{} || stop != end || pid <= 0)
        return std::nullopt;
    return pid;
}

// The kernel ends the name with a newline; a name may hold newlines of its
// own, which are kept for the printing to escape.
std::string process_name(const fs::path& process) {
    // When comm cannot be opened, the stream yields nothing and the name stays empty.
    std::ifstream comm(process / "comm");
    std::string name((std::istreambuf_iterator<char>(comm)), std::istreambuf_iterator<char>());
    if (name.ends_with('\n'))
        name.pop_back();
    return name;
}

// A process that ended meanwhile has nothing open; any other failure to
// list its descriptors leaves them unknown.
ProcessFiles process_files(int pid, const fs::path& process) {
    ProcessFiles files{pid, process_name(process), {}};
    std::error_code error;
    fs::directory_iterator fd(process / "fd", error);
    // ENOENT counts as readable because the process exited in between, so its empty list is
    // accurate; any other error, a permission refusal for example, marks the record unreadable.
    files.files_readable = !error || error == std::errc::no_such_file_or_directory;
    // increment(error) ends the loop at the first error, keeping the targets already found.
    for (const fs::directory_iterator end; !error && fd != end; fd.increment(error)) {
        std::error_code unreadable;
        // A descriptor closed since the listing fails read_symlink and is just skipped.
        const std::string target = fs::read_symlink(fd->path(), unreadable).string();
        if (!unreadable && target.starts_with("/dev/"))
            files.device_files.push_back(target);
    }
    return files;
}

}  // namespace

std::vector<ProcessFiles> read_processes(const fs::path& proc_root) {
    std::vector<ProcessFiles> processes;
    std::error_code error;
    // An error opening proc_root or advancing ends the walk, so a missing root gives an empty
    // vector.
    for (fs::directory_iterator entry(proc_root, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<int> pid = pid_of(entry->path().filename().string());
        if (!pid)
            continue;
        processes.push_back(process_files(*pid, entry->path()));
    }
    // Directory order is unspecified; sorting by pid makes the output and describe_holders' text
    // deterministic.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessFiles& a, const ProcessFiles& b) { return a.pid < b.pid; });
    return processes;
}

std::string describe_holders(const std::vector<ProcessFiles>& processes, const std::string& node) {
    std::string text;
    for (const ProcessFiles& process : processes) {
        const auto& files = process.device_files;
        // The node must equal a target exactly: "/dev/ttyUSB0" does not match "/dev/ttyUSB01".
        if (std::find(files.begin(), files.end(), node) == files.end())
            continue;
        // The separator goes only between entries: "a (pid 1), b (pid 2)".
        if (!text.empty())
            text += ", ";
        text += with_controls_escaped(process.name) + " (pid " + std::to_string(process.pid) + ")";
    }
    return text;
}

}  // namespace tovexa::serial
