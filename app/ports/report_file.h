#pragma once
// Where the ports report goes and how it is written.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/write_all.h"

namespace tovexa::app {

inline constexpr std::string_view REPORT_FILE_NAME = "tovex-ports.txt";

// TMPDIR when set, unchanged even when empty; else the system's per-user
// temporary directory; else "/tmp".
std::string temp_directory(std::optional<std::string_view> tmpdir,
                           std::optional<std::string_view> system_temp);

// The per-user temporary directory the system reports (macOS only).
std::optional<std::string> system_temp_directory();

// `name` as a path component of `directory`: no doubled slash, and the bare
// name when the directory is empty.
std::string join_path(std::string_view directory, std::string_view name);

// The report file's path for a given TMPDIR value (nullopt: unset).
std::string report_file_path(std::optional<std::string_view> tmpdir);

// Writes `text` to a new file beside `path` (mode 0666 less the umask) and
// renames it over the name. Whatever is at the name is replaced, never
// followed nor opened: someone else's link in a shared folder cannot redirect
// the report, nor a named pipe hold the run. A folder there, or a name the
// user may not replace, is a failure with the system's description; nothing
// is left behind then.
Status write_report_file(const std::string& path, std::string_view text);

}  // namespace tovexa::app
