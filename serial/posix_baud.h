#pragma once
// Exact line rates, kept apart from <termios.h>: Linux's arbitrary-rate
// interface (termios2) lives in a header that clashes with it.

#include <cstdint>

namespace tovexa::serial {

// Sets both directions to exactly `baud`; gives 0 or the errno value.
int set_custom_baud(int fd, std::uint32_t baud);
// The rates the system reports for the port; gives 0 or the errno value.
int get_baud(int fd, std::uint32_t& input, std::uint32_t& output);

}  // namespace tovexa::serial
