#include "serial/process_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>

namespace tovexa::serial {
namespace {

namespace fs = std::filesystem;

std::optional<int> pid_of(const std::string& name) {
    int pid = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data(), end, pid);
    if (error != std::errc{} || stop != end || pid <= 0)
        return std::nullopt;
    return pid;
}

std::string process_name(const fs::path& process) {
    std::ifstream comm(process / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::vector<std::string> device_files(const fs::path& process) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fd->path(), unreadable).string();
        if (!unreadable && target.starts_with("/dev/"))
            files.push_back(target);
    }
    return files;
}

}  // namespace

std::vector<ProcessFiles> read_processes(const fs::path& proc_root) {
    std::vector<ProcessFiles> processes;
    std::error_code error;
    for (fs::directory_iterator entry(proc_root, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<int> pid = pid_of(entry->path().filename().string());
        if (!pid)
            continue;
        processes.push_back({*pid, process_name(entry->path()), device_files(entry->path())});
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessFiles& a, const ProcessFiles& b) { return a.pid < b.pid; });
    return processes;
}

std::string describe_holders(const std::vector<ProcessFiles>& processes, const std::string& node) {
    std::string text;
    for (const ProcessFiles& process : processes) {
        const auto& files = process.device_files;
        if (std::find(files.begin(), files.end(), node) == files.end())
            continue;
        if (!text.empty())
            text += ", ";
        text += process.name + " (pid " + std::to_string(process.pid) + ")";
    }
    return text;
}

}  // namespace tovexa::serial
