#pragma once
// The system's own dialogs and commands, as the application uses them.

#include <optional>
#include <string>

namespace tovexa::app {

// The native modal open-file dialog with the one "Fichiers" filter; the
// chosen path as UTF-8, or nothing when cancelled. Needs a QApplication.
std::optional<std::string> choose_audio_file();
// The same dialog for the maker's firmware, filtered to Intel HEX files.
std::optional<std::string> choose_firmware_file();

// Hands the address to the system's opener without waiting; a failure to
// start it is ignored, an empty address does nothing.
void open_url(const std::string& url);

bool env_is_set(const char* name);

}  // namespace tovexa::app
