/*
 * Picks the report's directory (TMPDIR, then the macOS per-user directory, then /tmp) and writes
 * the report through a temporary file beside the target, renamed over it. The temporary file is
 * closed before the rename and unlinked on any failure.
 */
#include "app/ports/report_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/removed_on_signal.h"
#include "common/temporary_file.h"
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
    // confstr returns the size needed including the terminator. Zero means an error, and a size
    // above the buffer means truncation; both fall through to nullopt.
    const std::size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
    if (length > 0 && length <= sizeof buffer)
        return std::string(buffer);
#endif
    return std::nullopt;
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // For example, "/tmp" becomes "/tmp/tovex-ports.txt", "/tmp/" gets no second slash, and ""
    // gives the bare name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string report_file_path(std::optional<std::string_view> tmpdir) {
    // The system directory is queried only when TMPDIR is unset.
    const auto system_temp = tmpdir ? std::nullopt : system_temp_directory();
    return join_path(temp_directory(tmpdir, system_temp), REPORT_FILE_NAME);
}

Status write_report_file(const std::string& path, std::string_view text) {
    RemovedOnSignal removed_on_signal;
    auto temporary = create_temporary_beside(path);
    if (!temporary)
        return std::move(temporary).take_error();
    removed_on_signal.guard(temporary->path);
    UniqueFd file(temporary->fd);
    Status written;
    if (!write_all(file.get(), text))
        written = fail(std::strerror(errno));
    else if (::close(file.release()) != 0)
        written = fail(std::strerror(errno));
    else if (::rename(temporary->path.c_str(), path.c_str()) != 0)
        written = fail(std::strerror(errno));
    // On any failure the temporary file is unlinked. After a successful rename it no longer exists
    // under its own name.
    if (!written)
        ::unlink(temporary->path.c_str());
    return written;
}

}  // namespace tovexa::app
