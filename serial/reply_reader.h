#pragma once
// Line reader for the ISP bootloader's replies: CR, LF or CR LF end a line,
// and the byte after a lone CR is kept for the next line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "serial/serial_link.h"

namespace tovexa::serial {

inline constexpr std::size_t LONGEST_REPLY_LINE = 512;
inline constexpr int EXPECT_LINE_ATTEMPTS = 3;

class ReplyReader {
public:
    explicit ReplyReader(SerialLink& link) : link_(&link) {}

    SerialLink& link() { return *link_; }
    // The next line without its terminator; "timeout ISP: aucune réponse"
    // when not even its first byte arrives, ENDLESS_REPLY_TEXT when it is
    // not whole by the link's reply deadline.
    Result<std::string> read_line();
    // The same, for a line that must be whole by `deadline`: one of several
    // that make up a reply.
    Result<std::string> read_line(TimePoint deadline);

private:
    Result<std::optional<std::uint8_t>> next_byte(TimePoint deadline);
    // After a CR: swallow an LF, keep any other byte for the next line.
    Status finish_carriage_return();

    SerialLink* link_;
    std::optional<std::uint8_t> pushed_back_;
};

// Succeeds on the first of up to three lines that contains `expected`.
Status expect_line(ReplyReader& reader, std::string_view expected);

}  // namespace tovexa::serial
