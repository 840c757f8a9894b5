#include "app/ports/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"

namespace tovexa::app {

std::string temp_directory(std::optional<std::string_view> tmpdir,
                           std::optional<std::string_view> system_temp) {
    if (tmpdir)
        return std::string(*tmpdir);
    if (system_temp)
        return std::string(*system_temp);
    return "/tmp";
}

std::optional<std::string> system_temp_directory() {
#ifdef __APPLE__
    char buffer[1024];
    const std::size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
    if (length > 0 && length <= sizeof buffer)
        return std::string(buffer);
#endif
    return std::nullopt;
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string report_file_path(std::optional<std::string_view> tmpdir) {
    const auto system_temp = tmpdir ? std::nullopt : system_temp_directory();
    return join_path(temp_directory(tmpdir, system_temp), REPORT_FILE_NAME);
}

Status write_report_file(const std::string& path, std::string_view text) {
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return fail(std::strerror(errno));
    errno = 0;
    if (!write_all(file.get(), text))
        return fail(errno ? std::strerror(errno) : "écriture incomplète");
    return {};
}

}  // namespace tovexa::app
