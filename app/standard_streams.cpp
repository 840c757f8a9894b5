#include "app/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace tovexa::app {

void prepare_standard_streams(bool ignore_broken_pipes) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened the wrong way round: reading standard output or writing
        // standard input fails with EBADF, as a closed stream does. open()
        // takes the lowest free number, which is `fd`.
        const int flags = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        if (::open("/dev/null", flags) != fd)
            ::_exit(127);
    }
    if (ignore_broken_pipes)
        std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tovexa::app
