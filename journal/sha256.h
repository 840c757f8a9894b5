#pragma once
// SHA-256 of bytes in memory and of a file read in pieces: what the journal
// knows a sound's pages and its source file by.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

namespace tovexa::journal {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256_of(std::span<const std::uint8_t> bytes);

// The whole file, read in pieces; a pipe or a device is refused, as it
// could not be read again. Failure: "{path} : {the system's description}".
Result<Sha256> sha256_of_file(const std::string& path);

// 64 lower-case hexadecimal digits.
std::string hex_text(const Sha256& hash);

}  // namespace tovexa::journal
