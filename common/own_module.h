#pragma once
// The program's own modules: the parts that link large libraries (FFmpeg,
// Qt Multimedia). They are loaded on first use, so that starting the window
// does not wait for the system to load everything those libraries need.
//
// A module is looked for in one fixed folder only: the one an installed
// program keeps its modules in, relative to the running program itself (the
// build tree mirrors it). Never a search path, nor a folder compiled in: a
// copy of the program must not load another tree's modules.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovexa {

// The folders searched, first found first taken.
std::vector<std::string> own_module_directories();

// Whether the module at `path` may be loaded by a program that `owner` owns:
// neither it nor its folder (links resolved) may belong to anyone but root
// and `owner`, who could replace the program itself, nor be writable by
// their group or by others. Else why, "le fichier …" or "son dossier {dir} …".
Status module_trusted(const std::string& path, uid_t owner);

// The address of `entry` in the module `file_name` of the first of
// `directories` that holds it; the module stays loaded for the rest of the
// run. Failures (the user can only reinstall):
// "module {file_name} introuvable (cherché dans {folders}) — réinstallez Tovexa",
// "module {path} refusé : {module_trusted's text} — réinstallez Tovexa",
// "module {path} illisible : {loader's text} — réinstallez Tovexa",
// "module {path} d'une autre version de Tovexa ({entry} absent) — réinstallez Tovexa".
Result<void*> module_entry(const std::vector<std::string>& directories, std::string_view file_name,
                           const char* entry);

}  // namespace tovexa
