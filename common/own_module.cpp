#include "common/own_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#else
#include <fcntl.h>
#include <link.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/unique_fd.h"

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

// Whether `path` is a regular file; nothing when it cannot be told (a folder
// this user may not search), which is then said rather than taken for
// missing.
Result<bool> is_regular_file(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return S_ISREG(status.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    return fail(std::strerror(errno));
}

// The owner of the running program's file; root when it cannot be told,
// which trusts nobody else.
uid_t program_owner() {
    struct stat status {};
    const std::string program = program_path();
    if (program.empty() || ::stat(program.c_str(), &status) != 0)
        return 0;
    return status.st_uid;
}

// `what` (a module or its folder) as the trust rule sees it.
Status trusted(const struct stat& status, const std::string& what, uid_t owner) {
    if (status.st_uid != 0 && status.st_uid != owner)
        return fail(what + " appartient à un autre utilisateur (uid " +
                    std::to_string(status.st_uid) + ")");
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(what + " est modifiable par d'autres utilisateurs que son propriétaire");
    return {};
}

#ifdef __APPLE__
Status check_complete(const std::string&) {
    return {};  // dyld checks a library's length itself
}
#else
bool read_at(int fd, void* into, std::size_t count, std::uint64_t offset) {
    return ::pread(fd, into, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// glibc maps what a library's header promises without comparing it with the
// file's length: a library cut short (a full disk, an interrupted copy)
// kills the program with SIGBUS inside dlopen. Refused here instead.
Status check_complete(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0)
        return fail(std::strerror(errno));
    const auto size = static_cast<std::uint64_t>(status.st_size);
    constexpr unsigned char NATIVE_CLASS = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
#if defined(__x86_64__)
    constexpr unsigned NATIVE_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned NATIVE_MACHINE = EM_AARCH64;
#else
    constexpr unsigned NATIVE_MACHINE = EM_NONE;  // not checked
#endif
    ElfW(Ehdr) header{};
    if (!read_at(fd.get(), &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != NATIVE_CLASS || header.e_type != ET_DYN ||
        (NATIVE_MACHINE != EM_NONE && header.e_machine != NATIVE_MACHINE))
        return fail("ce n'est pas une bibliothèque de ce système");
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!read_at(fd.get(), &segment, sizeof segment,
                     header.e_phoff + std::uint64_t{i} * sizeof segment))
            return fail("fichier tronqué");
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return fail("fichier tronqué");
    }
    return {};
}
#endif

}  // namespace

std::vector<std::string> own_module_directories() {
    std::vector<std::string> directories;
    if (const std::string program = program_path(); !program.empty())
        directories.push_back(program.substr(0, program.rfind('/') + 1) +
                              TOVEXA_MODULE_DIR_FROM_PROGRAM);
    return directories;
}

Status module_trusted(const std::string& path, uid_t owner) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return fail(std::strerror(errno));
    const std::string file(resolved.get());
    const std::string folder = file.substr(0, std::max<std::size_t>(file.rfind('/'), 1));
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return fail(std::strerror(errno));
    if (Status s = trusted(status, "le fichier", owner); !s)
        return s;
    if (::stat(folder.c_str(), &status) != 0)
        return fail(std::strerror(errno));
    return trusted(status, "son dossier " + folder, owner);
}

Result<void*> module_entry(const std::vector<std::string>& directories, std::string_view file_name,
                           const char* entry) {
    std::string searched;
    for (const std::string& directory : directories) {
        const std::string path =
            (std::filesystem::path(directory) / file_name).lexically_normal().string();
        const Result<bool> regular = is_regular_file(path);
        if (!regular)
            return fail("module " + path + " illisible : " + regular.error() + REINSTALL);
        if (!*regular) {
            searched += (searched.empty() ? "" : ", ") +
                        std::filesystem::path(directory).lexically_normal().string();
            continue;
        }
        // Before anything of it is read: the loader runs its constructors.
        if (const Status trust = module_trusted(path, program_owner()); !trust)
            return fail("module " + path + " refusé : " + trust.error() + REINSTALL);
        if (const Status complete = check_complete(path); !complete)
            return fail("module " + path + " illisible : " + complete.error() + REINSTALL);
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
