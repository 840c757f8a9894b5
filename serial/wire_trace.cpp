#include "serial/wire_trace.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "common/write_all.h"

namespace tovexa::serial {
namespace {

constexpr std::size_t MIB = std::size_t{1024} * 1024;

std::string system_text(int error) {
    return std::generic_category().message(error);
}

// "limite de 64 Mio atteinte"
std::string limit_text(std::size_t limit) {
    const std::string size =
        limit % MIB == 0 ? std::to_string(limit / MIB) + " Mio" : std::to_string(limit) + " octets";
    return "limite de " + size + " atteinte";
}

}  // namespace

std::string trace_stopped_line(std::size_t limit) {
    return "trace arrêtée : " + limit_text(limit);
}

Result<std::shared_ptr<WireTrace>> WireTrace::open(const std::string& path, std::size_t limit) {
    // Without O_NONBLOCK, a named pipe nobody reads would hold the run
    // before it starts; with it, that open fails at once (ENXIO). It stays:
    // a reader that stops reading ends the trace (EAGAIN) instead of holding
    // the board's exchange. A regular file never waits either way.
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (fd.get() < 0)
        return fail("impossible d'ouvrir la trace " + path + " : " + system_text(errno));
    return std::make_shared<WireTrace>(fd.release(), path, limit);
}

WireTrace::WireTrace(int fd, std::string path, std::size_t limit)
    : fd_(fd), path_(std::move(path)), limit_(limit), stopped_line_(trace_stopped_line(limit)) {}

void WireTrace::write_line(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (stopped_)
        return;
    // Room is kept for the last line, so the file never passes the limit.
    if (written_ + line.size() + 1 + stopped_line_.size() + 1 > limit_) {
        stopped_ = true;
        if (put(stopped_line_))
            failure_ = limit_text(limit_);
        return;
    }
    if (!put(line))
        stopped_ = true;
}

bool WireTrace::put(std::string_view line) {
    line_.assign(line);
    line_ += '\n';
    if (!write_all(fd_.get(), line_)) {
        failure_ = errno == EAGAIN ? "le lecteur de la trace ne la lit plus (tube plein)"
                                   : system_text(errno);
        return false;
    }
    written_ += line_.size();
    return true;
}

std::optional<std::string> WireTrace::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace tovexa::serial
