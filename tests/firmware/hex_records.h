#pragma once
// Intel HEX records written by hand for the firmware tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tovexa::testing {

// ":" count offset type data checksum, upper case, without line end. The
// count field says `claimed` bytes when given, whatever the data holds.
inline std::string hex_record(std::uint8_t type, std::uint16_t offset,
                              const std::vector<std::uint8_t>& data, int claimed = -1) {
    const auto count = claimed < 0 ? data.size() : static_cast<std::size_t>(claimed);
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(offset >> 8),
                                       static_cast<std::uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (auto b : bytes)
        sum += b;
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    std::string text = ":";
    char pair[3];
    for (auto b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

inline std::string data_record(std::uint16_t offset, const std::vector<std::uint8_t>& data) {
    return hex_record(0x00, offset, data);
}

inline std::string segment_record(std::uint16_t paragraph) {
    return hex_record(
        0x02, 0, {static_cast<std::uint8_t>(paragraph >> 8), static_cast<std::uint8_t>(paragraph)});
}

inline const std::string EOF_RECORD = ":00000001FF";

}  // namespace tovexa::testing
