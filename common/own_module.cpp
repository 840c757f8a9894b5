#include "common/own_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tovexa {
namespace {

constexpr const char* REINSTALL = " — réinstallez Tovexa";

// The running program's own file, links resolved: a link to it elsewhere
// (/usr/local/bin/tovexa) still finds the modules installed beside it.
std::string program_path() {
#ifdef __APPLE__
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0)
        return {};
    path.resize(path.find('\0'));
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
#else
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    return std::string(path, static_cast<std::size_t>(length));
#endif
}

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::vector<std::string> own_module_directories() {
    std::vector<std::string> directories;
    if (const std::string program = program_path(); !program.empty())
        directories.push_back(program.substr(0, program.rfind('/') + 1) +
                              TOVEXA_MODULE_DIR_FROM_PROGRAM);
#ifdef TOVEXA_MODULE_BUILD_DIR
    directories.emplace_back(TOVEXA_MODULE_BUILD_DIR);
#endif
    return directories;
}

Result<void*> module_entry(const std::vector<std::string>& directories,
                           std::string_view file_name, const char* entry) {
    std::string searched;
    for (const std::string& directory : directories) {
        const std::string path = directory + "/" + std::string(file_name);
        if (!is_regular_file(path)) {
            searched += (searched.empty() ? "" : ", ") + directory;
            continue;
        }
        // Loading the same file again hands back the module already loaded.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            return fail("module " + path + " illisible : " + (why ? why : "?") + REINSTALL);
        }
        void* address = ::dlsym(module, entry);
        if (address == nullptr)
            return fail("module " + path + " d'une autre version de Tovexa (" + entry + " absent)" +
                        REINSTALL);
        return address;
    }
    return fail("module " + std::string(file_name) + " introuvable (cherché dans " +
                (searched.empty() ? std::string("aucun dossier") : searched) + ")" + REINSTALL);
}

}  // namespace tovexa
