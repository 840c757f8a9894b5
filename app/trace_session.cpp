#include "app/trace_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "board/frame.h"
#include "common/write_all.h"
#include "serial/tracing_port_device.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"

namespace tovexa::app {
namespace {

// By device and inode when both exist; otherwise by their resolved names,
// so that a file still to be made (a simulated board's first memory) counts.
bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code ignored;
    const auto resolved_a = std::filesystem::weakly_canonical(a, ignored);
    const auto resolved_b = std::filesystem::weakly_canonical(b, ignored);
    return !resolved_a.empty() && resolved_a == resolved_b;
}

// The devices that swallow what they are given and send it nowhere: a trace
// there is lost, or fails as on a full disk, and harms nothing.
bool is_sink(const struct stat& device) {
    for (const char* sink : {"/dev/null", "/dev/zero", "/dev/full"}) {
        struct stat info {};
        if (::stat(sink, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device.st_rdev)
            return true;
    }
    return false;
}

// A terminal, the board's port, any other device: the trace's text would go
// down that line. The simulated TOVEX's port is no node at all, but a name
// that the run opens as one.
bool names_a_port_or_device(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        return !(S_ISCHR(info.st_mode) && is_sink(info));
    if (std::getenv(sim::SIMULATOR_ENV) == nullptr)
        return false;
    // A link to the simulated port dangles: follow it by hand.
    std::filesystem::path followed(path);
    std::error_code error;
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(followed, error); ++hop) {
        const auto target = std::filesystem::read_symlink(followed, error);
        if (error)
            break;
        followed = target.is_absolute() ? target : followed.parent_path() / target;
    }
    const auto resolved = std::filesystem::weakly_canonical(followed, error);
    return !resolved.empty() && sim::is_simulated_port_name(resolved.lexically_normal().string());
}

bool is_pipe_or_socket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

}  // namespace

Result<TraceSession> TraceSession::open(const std::string& path,
                                        const std::vector<std::optional<std::string>>& read_files) {
    // The simulated boards' memory is a file too: a trace over it would
    // lose their sounds and leave them unreadable.
    std::vector<std::optional<std::string>> kept = read_files;
    for (std::string& state : sim::simulated_state_files_from_environment())
        kept.emplace_back(std::move(state));
    for (const auto& file : kept) {
        if (file && same_file(path, *file))
            return fail("la trace " + path + " effacerait " + *file +
                        " : choisissez un autre fichier pour la trace");
    }
    if (names_a_port_or_device(path))
        return fail("la trace " + path +
                    " nomme un port ou un périphérique, pas un fichier : son texte partirait sur "
                    "cette ligne — choisissez un fichier pour la trace");
    // A reader that goes away (`--trace >(head)`) must end the trace, not
    // kill the run in the middle of a write to the board.
    if (is_pipe_or_socket(path))
        std::signal(SIGPIPE, SIG_IGN);
    auto trace = serial::WireTrace::open(path);
    if (!trace)
        return std::move(trace).take_error();
    return TraceSession(std::move(*trace));
}

Result<TraceSession> TraceSession::from_environment() {
    const char* path = std::getenv(TRACE_ENV);
    if (path == nullptr || *path == '\0')
        return TraceSession();
    return open(path, {});
}

TraceSession::~TraceSession() {
    if (!trace_)
        return;
    if (const auto failure = trace_->failure()) {
        const std::string warning =
            "Attention : la trace " + trace_->path() + " est incomplète : " + *failure + "\n";
        (void)write_all(STDERR_FILENO, warning);
    }
}

serial::Connector TraceSession::wrap(const serial::Connector& connector) const {
    return trace_ ? serial::traced_connector(connector, trace_, board::sound_page_run) : connector;
}

}  // namespace tovexa::app
