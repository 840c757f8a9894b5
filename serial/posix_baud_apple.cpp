// IOSSIOSPEED sets a rate that tcsetattr cannot express; it must come after
// the last tcsetattr, which would otherwise put the old rate back.
#ifdef __APPLE__
#include <IOKit/serial/ioss.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "serial/posix_baud.h"

namespace tovexa::serial {

int set_custom_baud(int fd, std::uint32_t baud) {
    speed_t speed = baud;
    return ::ioctl(fd, IOSSIOSPEED, &speed) == -1 ? errno : 0;
}

int get_baud(int fd, std::uint32_t& input, std::uint32_t& output) {
    termios settings{};
    if (::tcgetattr(fd, &settings) == -1)
        return errno;
    input = static_cast<std::uint32_t>(::cfgetispeed(&settings));
    output = static_cast<std::uint32_t>(::cfgetospeed(&settings));
    return 0;
}

}  // namespace tovexa::serial
#endif
