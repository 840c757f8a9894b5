#pragma once
// The system's own dialogs and commands, as the application uses them.

#include <optional>
#include <string>

class QUrl;

namespace tovexa::app {

// The path of a local file's address with the bytes it names, which need not
// be UTF-8: QUrl::toLocalFile would turn those that are not into U+FFFD.
std::string local_file_path(const QUrl& url);

// The native modal open-file dialog with the one "Fichiers" filter; the
// chosen path as the system spells it, or nothing when cancelled. Needs a
// QApplication.
std::optional<std::string> choose_audio_file();
// The same dialog for the maker's firmware, filtered to Intel HEX files.
std::optional<std::string> choose_firmware_file();

// Hands the address to the system's opener without waiting; a failure to
// start it is ignored, an empty address does nothing.
void open_url(const std::string& url);

bool env_is_set(const char* name);

}  // namespace tovexa::app
