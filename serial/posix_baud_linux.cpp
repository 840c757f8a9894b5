// termios2 with BOTHER carries any rate, 1 500 000 included, without the
// rounding that the classic speed constants would need.
// Deliberately no <termios.h> here: <asm/termbits.h> redefines its types.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "serial/posix_baud.h"

namespace tovexa::serial {

int set_custom_baud(int fd, std::uint32_t baud) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) == -1)
        return errno;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    if (::ioctl(fd, TCSETS2, &settings) == -1)
        return errno;
    return 0;
}

int get_baud(int fd, std::uint32_t& input, std::uint32_t& output) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) == -1)
        return errno;
    input = settings.c_ispeed;
    output = settings.c_ospeed;
    return 0;
}

}  // namespace tovexa::serial
