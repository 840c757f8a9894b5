#pragma once
// Reading a whole, small file: the firmware the user chooses, and the one
// embedded at build time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tovexa {

// The whole of a regular file of at most `max_bytes` bytes. A device, a pipe
// or a directory is refused before anything is read, and a longer file once
// it passes the limit, so that neither /dev/zero nor a named pipe can hold
// the caller. Failures: the system's description ("No such file or
// directory", "Is a directory"), "ce n'est pas un fichier ordinaire",
// "fichier trop gros (plus de {max_bytes} octets)".
Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, std::size_t max_bytes);

}  // namespace tovexa
