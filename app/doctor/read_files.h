#pragma once
// What the readers of the machine share: paths as the running system names
// them, read under the root of a real or a made-up system.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tovexa::app::doctor {

// `system_path` ("/etc/group") under `root`.
inline std::filesystem::path under(const std::filesystem::path& root,
                                   const std::string& system_path) {
    return root / std::filesystem::path(system_path).relative_path();
}

// "/etc/udev/rules.d/60-tovexa.rules": a file of `dir` as the running system
// names it. Appended piece by piece: GCC's optimiser warns (-Wrestrict) on
// the same text built with operator+.
inline std::string system_file(std::string_view dir, std::string_view name) {
    std::string path = "/";
    path.append(dir).append("/").append(name);
    return path;
}

// Sorted, so that the snapshot does not depend on the directory's order.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tovexa::app::doctor
