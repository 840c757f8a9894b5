#include "serial/port_hints.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "serial/process_files.h"

namespace tovexa::serial {
namespace {

constexpr const char* HINT_SEPARATOR = " — ";
constexpr const char* HINT_GONE = "le TOVEX a été débranché ?";
constexpr const char* HINT_JOIN_GROUP = "ajoutez votre compte au groupe ";
constexpr const char* HINT_SEE_DOCTOR = " (tovexa doctor)";
constexpr const char* HINT_NO_ACCESS =
    "votre compte n'a pas le droit d'ouvrir ce port (tovexa doctor)";
constexpr const char* HINT_HELD_BY = "le port est déjà ouvert par ";
constexpr const char* HINT_HELD = "un autre programme utilise déjà le port (tovexa doctor)";
// Two operations of this program meet on the port: naming the program
// itself as the one in the way would send the user looking for another.
constexpr const char* HINT_HELD_HERE =
    "une autre opération de Tovexa utilise déjà le port ; attendez qu'elle se termine";

// The group that grants read and write on the node, when joining it is what
// the user lacks; empty when the node's group could not help, or is root's,
// which no account should join for a port.
std::string granting_group(const std::string& port) {
    struct stat node {};
    if (::stat(port.c_str(), &node) != 0 || node.st_gid == 0)
        return {};
    constexpr mode_t group_rw = S_IRGRP | S_IWGRP;
    if ((node.st_mode & group_rw) != group_rw)
        return {};
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return {};
    return found->gr_name;
}

std::string denied_hint(const std::string& port) {
    const std::string name = granting_group(port);
    if (name.empty())
        return HINT_NO_ACCESS;
    return HINT_JOIN_GROUP + name + HINT_SEE_DOCTOR;
}

std::string held_hint(const std::string& port) {
    std::error_code error;
    // The descriptors name the node itself, not a link such as /dev/serial/by-id/….
    const std::filesystem::path node = std::filesystem::weakly_canonical(port, error);
    std::vector<ProcessFiles> processes = read_processes("/proc");
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const ProcessFiles& p) { return p.pid == ::getpid(); });
    std::vector<ProcessFiles> own;
    if (self != processes.end()) {
        own.push_back(std::move(*self));
        processes.erase(self);
    }
    const std::string path = error ? port : node.string();
    if (const std::string others = describe_holders(processes, path); !others.empty())
        return HINT_HELD_BY + others;
    if (!describe_holders(own, path).empty())
        return HINT_HELD_HERE;
    return HINT_HELD;
}

std::string hint_for(int err, const std::string& port) {
    switch (err) {
        case EACCES:
        case EPERM:
            return denied_hint(port);
        case EBUSY:
            return held_hint(port);
        case EIO:
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return HINT_GONE;
        default:
            return {};
    }
}

}  // namespace

std::string port_failure_text(int err, const std::string& port) {
    std::string text = std::generic_category().message(err);
    const std::string hint = hint_for(err, port);
    if (!hint.empty())
        text += HINT_SEPARATOR + hint;
    return text;
}

std::string with_holder_hint(const std::string& description, const std::string& port) {
    return description + HINT_SEPARATOR + held_hint(port);
}

}  // namespace tovexa::serial
