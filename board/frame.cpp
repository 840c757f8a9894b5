/*
 * Builds, sends and parses the board's framed messages. encode_frame lays out the magic, the code,
 * the big-endian length, the payload and the checksum, and send_request writes that frame in one
 * piece. read_reply first hunts for the two magic bytes, then reads the three header bytes, checks
 * the announced length with check_header, reads the payload and the two checksum bytes, and
 * compares them with frame_checksum. Every read in one reply shares the single deadline taken at
 * its start. Silence before the magic gives TEXT_NO_FRAME, while silence after it gives CUT_SHORT.
 */
#include "board/frame.h"

#include <algorithm>

#include <cstdio>
#include <optional>
#include <string>

namespace tovexa::board {
namespace {

constexpr const char* CUT_SHORT = "fin de flux: lecture au-delà des données disponibles";

std::string checksum_mismatch(std::uint16_t received, std::uint16_t computed) {
    // snprintf truncates at 64 bytes rather than overrunning; the text with both four-digit values
    // fits well within that.
    char text[64];
    std::snprintf(text, sizeof text, "checksum KXVSerial: reçu 0x%04X, calculé 0x%04X", received,
                  computed);
    return text;
}

// A byte inside a frame: silence there means the frame was cut short.
Result<std::uint8_t> frame_byte(serial::SerialLink& link, serial::TimePoint deadline) {
    auto byte = link.read_byte(deadline);
    if (!byte)
        return std::move(byte).take_error();
    // An empty value means no byte came in time; inside a frame this is a truncation, not a
    // missing frame.
    if (!*byte)
        return fail(CUT_SHORT);
    return **byte;
}

Status find_magic(serial::SerialLink& link, serial::TimePoint deadline) {
    // Empty at the start, so the first byte alone can never complete the magic. For stray bytes 43
    // 43 3E, previous is 0x43 when 0x3E arrives, so the frame is found and the earlier bytes are
    // dropped.
    std::optional<std::uint8_t> previous;
    for (;;) {
        auto byte = link.read_byte(deadline);
        if (!byte)
            return std::move(byte).take_error();
        // read_board_keeping_link compares against this exact text to decide when to run its
        // silence check.
        if (!*byte)
            return fail(TEXT_NO_FRAME);
        if (previous == FRAME_MAGIC_0 && **byte == FRAME_MAGIC_1)
            return {};
        previous = **byte;
    }
}

}  // namespace

std::uint16_t frame_checksum(std::span<const std::uint8_t> payload) {
    std::uint16_t sum = 0;
    // The sum wraps modulo 65536. For payload FF 02 the sum is 0x0101 and the result is 0x0101 ^
    // 0xAA55 = 0xAB54. An empty payload gives 0xAA55.
    for (std::uint8_t b : payload)
        sum = static_cast<std::uint16_t>(sum + b);
    return static_cast<std::uint16_t>(sum ^ FRAME_CHECKSUM_XOR);
}

Bytes encode_frame(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const auto length = static_cast<std::uint16_t>(payload.size());
    const std::uint16_t checksum = frame_checksum(payload);
    Bytes frame(FRAME_HEADER_SIZE + payload.size() + FRAME_CHECKSUM_SIZE);
    frame[0] = FRAME_MAGIC_0;
    frame[1] = FRAME_MAGIC_1;
    frame[2] = code;
    frame[3] = static_cast<std::uint8_t>(length >> 8);
    frame[4] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy(payload.begin(), payload.end(), frame.begin() + FRAME_HEADER_SIZE);
    // The checksum takes the last two bytes, high byte first; for an empty payload these are
    // indices 5 and 6 of a 7-byte frame.
    frame[frame.size() - 2] = static_cast<std::uint8_t>(checksum >> 8);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(checksum & 0xFF);
    return frame;
}

Status send_request(serial::SerialLink& link, std::uint8_t code,
                    std::span<const std::uint8_t> payload) {
    return link.write_all(encode_frame(code, payload));
}

const char* sound_page_run(std::span<const std::uint8_t> written) {
    // The size test comes first, so written[3] and written[4] below are always in bounds.
    if (written.size() < FRAME_HEADER_SIZE + FRAME_CHECKSUM_SIZE || written[0] != FRAME_MAGIC_0 ||
        written[1] != FRAME_MAGIC_1 || written[2] != CMD_SOUND_DATA)
        return nullptr;
    const std::size_t length = std::size_t(written[3]) << 8 | written[4];
    // The size must match exactly: a partial frame, or two frames written together, is not counted
    // as one page.
    if (written.size() != FRAME_HEADER_SIZE + length + FRAME_CHECKSUM_SIZE)
        return nullptr;
    return "pages de son";
}

Result<FrameHeader> check_header(std::uint8_t code, std::uint8_t length_high,
                                 std::uint8_t length_low) {
    // Bytes 0x10 0x00 give 4096, which is accepted; 0x10 0x01 give 4097, which is refused.
    const auto length = static_cast<std::uint16_t>(length_high << 8 | length_low);
    if (length > MAX_REPLY_PAYLOAD) {
        return fail("payload trop grand: " + std::to_string(length) + " > " +
                    std::to_string(MAX_REPLY_PAYLOAD));
    }
    return FrameHeader{code, length};
}

Result<BoardFrame> read_reply(serial::SerialLink& link) {
    // Stray bytes, the header, the payload and the checksum together.
    const serial::TimePoint deadline = link.reply_deadline();
    if (auto found = find_magic(link, deadline); !found)
        return std::move(found).take_error();

    // The code byte and the two length bytes that follow the magic.
    std::uint8_t head[3] = {};
    for (auto& b : head) {
        auto byte = frame_byte(link, deadline);
        if (!byte)
            return std::move(byte).take_error();
        b = *byte;
    }
    auto header = check_header(head[0], head[1], head[2]);
    if (!header)
        return std::move(header).take_error();

    BoardFrame frame{header->code, {}};
    // check_header has already capped the length at MAX_REPLY_PAYLOAD, so this reserve stays
    // bounded.
    frame.payload.reserve(header->length);
    for (std::size_t i = 0; i < header->length; ++i) {
        auto byte = frame_byte(link, deadline);
        if (!byte)
            return std::move(byte).take_error();
        frame.payload.push_back(*byte);
    }

    std::uint16_t received = 0;
    for (int i = 0; i < 2; ++i) {
        auto byte = frame_byte(link, deadline);
        if (!byte)
            return std::move(byte).take_error();
        // Bytes arrive high first: AB then 54 accumulate to 0xAB54.
        received = static_cast<std::uint16_t>(received << 8 | *byte);
    }
    // Only the payload is summed; the header is not included.
    const std::uint16_t computed = frame_checksum(frame.payload);
    if (received != computed)
        return fail(checksum_mismatch(received, computed));
    return frame;
}

}  // namespace tovexa::board
