#pragma once
// The line rate as the kernel stores it, read with the arbitrary-rate
// interface and kept apart from <termios.h>, whose types it redefines.

#include <cstdint>
#include <optional>

namespace tovexa::testing {

struct KernelRate {
    bool arbitrary;  // both directions marked BOTHER, not a speed constant
    std::uint32_t input;
    std::uint32_t output;
};

std::optional<KernelRate> read_kernel_rate(int fd);

}  // namespace tovexa::testing
