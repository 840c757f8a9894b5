#pragma once
// Reading a whole file, shared by the audio import and the firmware chooser.

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tovexa {

// The whole file, or the system's description of why it could not be read
// ("No such file or directory").
Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path);

}  // namespace tovexa
