#pragma once
// The board's framed request/reply protocol.
//
// Wire layout of a frame, requests and replies alike (n + 7 bytes):
//   offset 0      1   0x43 'C'   magic, first byte
//   offset 1      1   0x3E '>'   magic, second byte
//   offset 2      1   code       command code (a reply's code is never interpreted)
//   offset 3      2   n          payload length, big-endian
//   offset 5      n   payload
//   offset 5 + n  2   checksum   frame_checksum(payload), big-endian
// The checksum is the 16-bit sum of the payload bytes XOR 0xAA55; the header
// is not part of it. Frames follow one another with nothing in between.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "serial/serial_link.h"

namespace tovexa::board {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t FRAME_MAGIC_0 = 0x43;  // 'C'
inline constexpr std::uint8_t FRAME_MAGIC_1 = 0x3E;  // '>'
inline constexpr std::size_t FRAME_HEADER_SIZE = 5;
inline constexpr std::size_t FRAME_CHECKSUM_SIZE = 2;
inline constexpr std::uint16_t FRAME_CHECKSUM_XOR = 0xAA55;
// Bounds the memory one reply takes before its checksum is known.
inline constexpr std::size_t MAX_REPLY_PAYLOAD = 4096;

// Request payloads: none | 0x01 first, 0x00 next | sound header | one page |
// 0x00 | guard, date stamp, four random bytes.
inline constexpr std::uint8_t CMD_INFO = 0x08;
inline constexpr std::uint8_t CMD_SOUND_ENTRY = 0x2A;
inline constexpr std::uint8_t CMD_SOUND_BEGIN = 0x20;
inline constexpr std::uint8_t CMD_SOUND_DATA = 0x24;
inline constexpr std::uint8_t CMD_SOUND_END = 0x2F;
inline constexpr std::uint8_t CMD_FORMAT = 0xA0;

// First two bytes of every CMD_FORMAT payload; the board formats only with
// them. Their value is a build setting (TOVEXA_FORMAT_GUARD, four hex digits).
#ifndef TOVEXA_FORMAT_GUARD
#error "TOVEXA_FORMAT_GUARD comes from the build: link tovexa_board"
#endif
inline constexpr std::array<std::uint8_t, 2> FORMAT_GUARD = {
    static_cast<std::uint8_t>((TOVEXA_FORMAT_GUARD >> 8) & 0xFF),
    static_cast<std::uint8_t>(TOVEXA_FORMAT_GUARD & 0xFF)};

inline constexpr std::uint8_t SOUND_ENTRY_FIRST = 0x01;
inline constexpr std::uint8_t SOUND_ENTRY_NEXT = 0x00;

struct BoardFrame {
    std::uint8_t code = 0;
    Bytes payload;
    friend bool operator==(const BoardFrame&, const BoardFrame&) = default;
};

struct FrameHeader {
    std::uint8_t code = 0;
    std::uint16_t length = 0;
};

std::uint16_t frame_checksum(std::span<const std::uint8_t> payload);

// The length field carries the low 16 bits of the payload's size.
Bytes encode_frame(std::uint8_t code, std::span<const std::uint8_t> payload);

// Writes the whole frame; the link's failure text unchanged.
Status send_request(serial::SerialLink& link, std::uint8_t code,
                    std::span<const std::uint8_t> payload = {});

// What read_reply says when no frame began at all: silence, or bytes
// without the magic.
inline constexpr const char* TEXT_NO_FRAME = "fin de flux avant l'entête (magic C> non trouvé)";

// Skips bytes up to the magic, then reads and checks one frame, one byte per
// read within the link's time-out, the whole by the link's reply deadline.
Result<BoardFrame> read_reply(serial::SerialLink& link);

// "pages de son" when `written` is exactly one CMD_SOUND_DATA frame, as a
// write sends each page; nullptr otherwise. A trace summarises runs of them.
const char* sound_page_run(std::span<const std::uint8_t> written);

// Refuses an announced length above MAX_REPLY_PAYLOAD.
Result<FrameHeader> check_header(std::uint8_t code, std::uint8_t length_high,
                                 std::uint8_t length_low);

}  // namespace tovexa::board
