/*
 * Reads the port's settings with TCGETS2 and returns its stored input and output rates, flagging
 * whether both directions use BOTHER; a failed ioctl gives nullopt.
 */
#include "kernel_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tovexa::testing {

std::optional<KernelRate> read_kernel_rate(int fd) {
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return std::nullopt;
    const bool arbitrary =
        (settings.c_cflag & CBAUD) == BOTHER && ((settings.c_cflag >> IBSHIFT) & CBAUD) == BOTHER;
    return KernelRate{arbitrary, settings.c_ispeed, settings.c_ospeed};
}

}  // namespace tovexa::testing
