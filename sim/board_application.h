#pragma once
// The sound-board application as it runs on the simulated microcontroller.
// It parses the host's frames with its own reader, acts on the board's
// state and answers frames of its own.
//
// Replies: an acknowledgement carries the request's code and the payload
// 0x00; a refusal carries ERROR_REPLY_CODE and the reason byte. The tool
// examines neither: it reads the record again after a write or a format to
// see whether the change took.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/peer.h"

namespace tovexa::sim {

class SimulatedBoard;

inline constexpr std::uint8_t ACK_STATUS = 0x00;
inline constexpr std::uint8_t ERROR_REPLY_CODE = 0x15;
inline constexpr std::uint8_t REASON_BAD_GUARD = 0x01;
inline constexpr std::uint8_t REASON_REFUSED = 0x02;
inline constexpr std::uint8_t REASON_MEMORY_FULL = 0x03;
inline constexpr std::uint8_t REASON_NO_SOUND = 0x04;
inline constexpr serial::Duration ERASE_DELAY = std::chrono::seconds(2);

// What the application prints as it starts: a banner with a lone C, then an
// unsolicited ready frame, which a host that forgets to drain would take for
// its first reply.
Bytes application_start_output();

class BoardApplication final : public Peer {
public:
    explicit BoardApplication(SimulatedBoard& board) : board_(&board) {}

    Bytes start() override;
    std::vector<Reply> receive(std::span<const std::uint8_t> bytes) override;

private:
    // A sound between its header and its end request.
    struct Pending {
        std::string name;
        std::uint8_t kind = 0;
        std::uint8_t day = 0, month = 0, year = 0, hour = 0;
        Bytes data;  // every data byte received, the blank page's too
    };

    std::optional<Reply> handle(std::uint8_t code, std::span<const std::uint8_t> payload);
    Reply info_reply();
    Reply entry_reply(std::uint8_t which);
    Reply begin_sound(std::span<const std::uint8_t> payload);
    void sound_data(std::span<const std::uint8_t> page);
    Reply end_sound();
    Reply format(std::span<const std::uint8_t> payload);
    Reply spoil(std::uint8_t code, Reply reply);

    SimulatedBoard* board_;
    Bytes incoming_;  // bytes of a frame not yet complete
    std::optional<Pending> pending_;
    std::size_t next_entry_ = 0;
    std::uint32_t endless_count_ = 0;
};

}  // namespace tovexa::sim
