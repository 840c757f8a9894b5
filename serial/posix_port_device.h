#pragma once
// The real port below the PortDevice seam: a POSIX terminal device held
// exclusively and locked, raw 8N1 at exactly the requested rate.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "serial/port_device.h"

struct termios;

namespace tovexa::serial {

// The system calls that a pseudo-terminal cannot exercise (modem lines) or
// that tests need to make fail. Each gives 0 or the errno value.
struct PosixSyscalls {
    std::function<int(const std::string& path, int flags, int* fd)> open_node;
    std::function<int(int fd, unsigned long request, int* bits)> modem_ioctl;
    std::function<int(int fd, termios* settings)> get_settings;
    std::function<int(int fd, std::uint32_t baud)> set_rate;
};

PosixSyscalls real_posix_syscalls();

// The error is the bare description; open_link adds the port name.
Result<std::unique_ptr<PortDevice>> open_posix_port(const std::string& port, std::uint32_t baud);
Result<std::unique_ptr<PortDevice>> open_posix_port(const std::string& port, std::uint32_t baud,
                                                    PosixSyscalls syscalls);

// Real ports timed by the steady clock.
Connector posix_connector();

}  // namespace tovexa::serial
