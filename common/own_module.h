#pragma once
// The program's own modules: the parts that link large libraries (FFmpeg,
// Qt Multimedia). They are loaded on first use, so that starting the window
// does not wait for the system to load everything those libraries need.
//
// A module is looked for only in fixed folders: the one an installed
// program keeps its modules in, relative to the running program itself, and
// in a build tree the one the build writes them to. Never a search path.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovexa {

// The folders searched, first found first taken.
std::vector<std::string> own_module_directories();

// The address of `entry` in the module `file_name` of the first of
// `directories` that holds it; the module stays loaded for the rest of the
// run. Failures (the user can only reinstall):
// "module {file_name} introuvable (cherché dans {folders}) — réinstallez Tovexa",
// "module {path} illisible : {loader's text} — réinstallez Tovexa",
// "module {path} d'une autre version de Tovexa ({entry} absent) — réinstallez Tovexa".
Result<void*> module_entry(const std::vector<std::string>& directories,
                           std::string_view file_name, const char* entry);

}  // namespace tovexa
