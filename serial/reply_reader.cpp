/*
 * Reads the bootloader's replies a byte at a time through the SerialLink, with a one-byte slot
 * that lets a CR look at the next byte without losing it. next_byte serves that slot before asking
 * the link. read_line builds a line of at most LONGEST_REPLY_LINE bytes and passes it through
 * to_valid_utf8. expect_line reads lines until one contains the wanted text.
 */
#include "serial/reply_reader.h"

#include "common/utf8.h"

namespace tovexa::serial {
namespace {
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;
}  // namespace

Result<std::optional<std::uint8_t>> ReplyReader::next_byte(TimePoint deadline) {
    if (pushed_back_) {
        const auto byte = *pushed_back_;
        pushed_back_.reset();
        return std::optional<std::uint8_t>{byte};
    }
    return link_->read_byte(deadline);
}

// Within one time-out whatever the line's deadline: the line is whole.
Status ReplyReader::finish_carriage_return() {
    // Waits the link's own time-out, not the line's deadline; silence here simply leaves nothing
    // pushed back.
    auto next = link_->read_byte();
    if (!next)
        return std::move(next).take_error();
    if (*next && **next != LF)
        pushed_back_ = **next;
    return {};
}

Result<std::string> ReplyReader::read_line() {
    return read_line(link_->reply_deadline());
}

Result<std::string> ReplyReader::read_line(TimePoint deadline) {
    auto first = next_byte(deadline);
    if (!first)
        return std::move(first).take_error();
    // Only silence on a line's first byte gives this error; later silence ends the line instead.
    if (!*first)
        return fail("timeout ISP: aucune réponse");
    // An immediate terminator yields an empty line, which expect_line still counts as one attempt.
    if (**first == LF)
        return std::string{};
    if (**first == CR) {
        if (auto s = finish_carriage_return(); !s)
            return std::move(s).take_error();
        return std::string{};
    }

    std::string line(1, static_cast<char>(**first));
    // At 512 bytes the line is returned without its terminator, and the remaining bytes begin the
    // next line.
    while (line.size() < LONGEST_REPLY_LINE) {
        // The slot is empty here: it is only filled after a CR, and a CR always ends the line.
        auto next = link_->read_byte(deadline);
        if (!next)
            return std::move(next).take_error();
        // A full time-out of silence ends the line with what it holds; a deadline that has passed
        // fails inside read_byte instead.
        if (!*next || **next == LF)
            break;
        if (**next == CR) {
            if (auto s = finish_carriage_return(); !s)
                return std::move(s).take_error();
            break;
        }
        line.push_back(static_cast<char>(**next));
    }
    return to_valid_utf8(line);
}

Status expect_line(ReplyReader& reader, std::string_view expected) {
    // Each read_line takes a fresh reply deadline, and lines that lack the text are discarded.
    for (int i = 0; i < EXPECT_LINE_ATTEMPTS; ++i) {
        auto line = reader.read_line();
        if (!line)
            return std::move(line).take_error();
        if (line->find(expected) != std::string::npos)
            return {};
    }
    return fail("réponse attendue contenant '" + std::string(expected) + "' non reçue");
}

}  // namespace tovexa::serial
