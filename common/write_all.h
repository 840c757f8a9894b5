#pragma once

#include <string_view>

namespace tovexa {

// Writes every byte to `fd`, retrying interrupted writes and continuing
// short ones. False when a write fails, errno then telling why (EIO for a
// write that took nothing).
bool write_all(int fd, std::string_view bytes);

}  // namespace tovexa
