/*
 * Plays the sound-board firmware for a simulated port. receive gathers incoming bytes and cuts
 * them into checked frames, records each valid request on the SimulatedBoard and passes it to
 * handle. handle dispatches by code to a routine that reads or changes the board's state and
 * builds a reply frame. spoil then applies any reply faults the board holds before the reply is
 * returned. A sound is written in three steps that share pending_: a header request opens it, data
 * requests append pages, and an end request stores it on the board; a format discards any pending
 * sound.
 */
#include "sim/board_application.h"

#include <algorithm>
#include <cstdio>

#include "board/frame.h"
#include "sim/simulated_board.h"

namespace tovexa::sim {
namespace {

// The application's own view of the wire: 'C' '>' code len_hi len_lo
// payload sum_hi sum_lo.
constexpr std::uint8_t MAGIC[2] = {0x43, 0x3E};
// Two magic bytes, the code, two length bytes and two checksum bytes surround the payload, so a
// 5-byte payload makes a 12-byte frame.
constexpr std::size_t OVERHEAD = 7;
constexpr std::uint8_t INFO = 0x08, ENTRY = 0x2A, BEGIN = 0x20, DATA = 0x24, END = 0x2F,
                       FORMAT = 0xA0;
constexpr std::uint8_t READY_CODE = 0x01;
constexpr std::size_t ENTRY_SIZE = 29;
constexpr std::uint8_t KIND_END = 0xFF;

// Length and checksum go high byte first; for the ready frame's five payload bytes, out[3] is 0x00
// and out[4] is 0x05.
Bytes frame(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const auto n = static_cast<std::uint16_t>(payload.size());
    const std::uint16_t sum = board::frame_checksum(payload);
    Bytes out(payload.size() + OVERHEAD);
    out[0] = MAGIC[0];
    out[1] = MAGIC[1];
    out[2] = code;
    out[3] = static_cast<std::uint8_t>(n >> 8);
    out[4] = static_cast<std::uint8_t>(n);
    std::copy(payload.begin(), payload.end(), out.begin() + 5);
    out[out.size() - 2] = static_cast<std::uint8_t>(sum >> 8);
    out[out.size() - 1] = static_cast<std::uint8_t>(sum);
    return out;
}

// An acknowledgement echoes the request's code with the single payload byte ACK_STATUS; the delay
// travels with the reply, and format passes ERASE_DELAY.
Reply ack(std::uint8_t code, serial::Duration delay = {}) {
    return Reply{frame(code, Bytes{ACK_STATUS}), delay};
}

Reply refusal(std::uint8_t reason) {
    return Reply{frame(ERROR_REPLY_CODE, Bytes{reason}), {}};
}

void put_text(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Upper-case hexadecimal with no prefix or padding: 4096 gives "1000". The 16-byte buffer holds
// any 32-bit value.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// A 29-byte listing record: the name from byte 0, cut to SIM_NAME_SIZE and padded with zeros; size
// and start each low byte first at 16 and 20; then kind, day, month, year and hour at 24 to 28. A
// size of 4096 puts 00 10 00 00 in bytes 16 to 19.
Bytes entry_record(const StoredSound& sound) {
    Bytes record(ENTRY_SIZE, 0x00);
    std::copy_n(sound.name.begin(), std::min(sound.name.size(), SIM_NAME_SIZE), record.begin());
    for (int i = 0; i < 4; ++i) {
        record[16 + i] = static_cast<std::uint8_t>(sound.size >> (8 * i));
        record[20 + i] = static_cast<std::uint8_t>(sound.start >> (8 * i));
    }
    record[24] = sound.kind;
    record[25] = sound.day;
    record[26] = sound.month;
    record[27] = sound.year;
    record[28] = sound.hour;
    return record;
}

}  // namespace

Bytes application_start_output() {
    Bytes out;
    put_text(out, "\r\nKXV boot C v1.07\r\n");
    const Bytes ready = frame(READY_CODE, Bytes{'R', 'E', 'A', 'D', 'Y'});
    out.insert(out.end(), ready.begin(), ready.end());
    return out;
}

Bytes BoardApplication::start() {
    return application_start_output();
}

// Bytes may arrive split across calls. incoming_ keeps whatever does not yet make a whole frame,
// and one call can answer several frames.
std::vector<Reply> BoardApplication::receive(std::span<const std::uint8_t> bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    std::vector<Reply> replies;
    for (;;) {
        // Resynchronise on the magic; anything before it is noise.
        std::size_t start = 0;
        // The scan stops one byte short of the end, so a trailing first magic byte waits for the
        // next call: from "xyC" only "C" is kept.
        while (start + 1 < incoming_.size() &&
               !(incoming_[start] == MAGIC[0] && incoming_[start + 1] == MAGIC[1])) {
            ++start;
        }
        incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<long>(start));
        // Five bytes give the code and length, but the whole frame needs n + OVERHEAD, so a 1-byte
        // payload waits for 8 bytes.
        if (incoming_.size() < 5)
            break;
        const std::size_t n = std::size_t(incoming_[3]) << 8 | incoming_[4];
        if (incoming_.size() < n + OVERHEAD)
            break;

        const std::span<const std::uint8_t> payload(incoming_.data() + 5, n);
        const std::uint16_t sum =
            static_cast<std::uint16_t>(incoming_[5 + n] << 8 | incoming_[6 + n]);
        const std::uint8_t code = incoming_[2];
        if (sum == board::frame_checksum(payload)) {
            // Every frame with a good checksum is recorded, even when handle then refuses it or
            // gives no reply.
            board_->record_request(code, payload);
            // Only frames that get a reply pass through spoil, so data pages are never touched by
            // reply faults.
            if (auto reply = handle(code, payload))
                replies.push_back(spoil(code, std::move(*reply)));
            incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<long>(n + OVERHEAD));
        } else {
            // A damaged frame is dropped from its magic on; the next one is sought.
            incoming_.erase(incoming_.begin(), incoming_.begin() + 2);
        }
    }
    return replies;
}

std::optional<Reply> BoardApplication::handle(std::uint8_t code,
                                              std::span<const std::uint8_t> payload) {
    // The refuse count is consulted only for refused_command, since && skips take_fault otherwise;
    // a refused request is not executed at all.
    const bool refused = board_->with_faults(
        [code](Faults& f) { return f.refused_command == code && take_fault(f.refuse); });
    if (refused)
        return refusal(REASON_REFUSED);
    switch (code) {
        case INFO:
            return info_reply();
        case ENTRY:
            // An empty listing request counts as 0x00, which continues the listing; 0x01 restarts
            // it from the first sound.
            return entry_reply(payload.empty() ? 0x00 : payload[0]);
        case BEGIN:
            return begin_sound(payload);
        case DATA:
            sound_data(payload);
            return std::nullopt;
        case END:
            return end_sound();
        case FORMAT:
            return format(payload);
        default:
            return refusal(REASON_REFUSED);
    }
}

Reply BoardApplication::info_reply() {
    const BoardIdentity id = board_->identity();
    Bytes payload;
    for (const std::string& field : {id.product, id.versions, board_->format_date(), id.memory_chip,
                                     id.serial, hex(board_->used_blocks()), hex(id.total_blocks)}) {
        if (!payload.empty())
            payload.push_back(0x00);
        put_text(payload, field);
    }
    return Reply{frame(INFO, payload), {}};
}

Reply BoardApplication::entry_reply(std::uint8_t which) {
    if (which == 0x01)
        next_entry_ = 0;
    // With endless_list, every request gets a newly invented sound whose name cycles through 1000
    // numbers, and the real list is never read.
    if (board_->faults().endless_list) {
        StoredSound sound{"SANS_FIN_" + std::to_string(endless_count_++ % 1000), 4096, 0, 0x21};
        return Reply{frame(ENTRY, entry_record(sound)), {}};
    }
    const std::vector<StoredSound> sounds = board_->sounds();
    StoredSound end_marker;
    end_marker.kind = KIND_END;
    // Past the last sound, each request returns a blank record whose kind is KIND_END. next_entry_
    // keeps growing, so the marker repeats until a 0x01 restart.
    const StoredSound& sound = next_entry_ < sounds.size() ? sounds[next_entry_] : end_marker;
    ++next_entry_;
    return Reply{frame(ENTRY, entry_record(sound)), {}};
}

Reply BoardApplication::begin_sound(std::span<const std::uint8_t> payload) {
    // The header holds kind at byte 0, then day, month, year and hour at bytes 2 to 5. The name
    // runs from byte 6 up to a zero byte or the end, cut to SIM_NAME_SIZE. A new header replaces
    // any sound still pending.
    if (payload.size() < 7)
        return refusal(REASON_NO_SOUND);
    Pending sound;
    sound.kind = payload[0];
    sound.day = payload[2];
    sound.month = payload[3];
    sound.year = payload[4];
    sound.hour = payload[5];
    for (std::size_t i = 6; i < payload.size() && payload[i] != 0x00; ++i) {
        if (sound.name.size() < SIM_NAME_SIZE)
            sound.name.push_back(static_cast<char>(payload[i]));
    }
    pending_ = std::move(sound);
    return ack(BEGIN);
}

void BoardApplication::sound_data(std::span<const std::uint8_t> page) {
    // Pages with no open header are dropped without a reply.
    if (!pending_)
        return;
    pending_->data.insert(pending_->data.end(), page.begin(), page.end());
}

Reply BoardApplication::end_sound() {
    if (!pending_)
        return refusal(REASON_NO_SOUND);
    StoredSound sound;
    sound.name = pending_->name;
    sound.size = static_cast<std::uint32_t>(pending_->data.size());
    sound.data = std::move(pending_->data);
    sound.kind = pending_->kind;
    sound.day = pending_->day;
    sound.month = pending_->month;
    sound.year = pending_->year;
    sound.hour = pending_->hour;
    // pending_ is cleared before the fault check, so forget_sound acknowledges the end yet loses
    // the sound; the stored size is the count of data bytes actually received.
    pending_.reset();
    if (board_->with_faults([](Faults& f) { return take_fault(f.forget_sound); }))
        return ack(END);
    // When the board cannot store it, the sound is lost and the host gets REASON_MEMORY_FULL.
    if (!board_->store_sound(std::move(sound)))
        return refusal(REASON_MEMORY_FULL);
    return ack(END);
}

Reply BoardApplication::format(std::span<const std::uint8_t> payload) {
    // The first two payload bytes must match the guard, which a fault can replace. Bytes 2 to 5 go
    // to the board's format, hence the six-byte minimum.
    const auto guard = board_->faults().firmware_guard.value_or(board::FORMAT_GUARD);
    if (payload.size() < 6 || payload[0] != guard[0] || payload[1] != guard[1])
        return refusal(REASON_BAD_GUARD);
    // A half-written sound is discarded even when the erase is then skipped. Both outcomes give
    // the same acknowledgement with ERASE_DELAY, so the host cannot tell them apart.
    pending_.reset();
    if (board_->with_faults([](Faults& f) { return take_fault(f.skip_erase); }))
        return ack(FORMAT, ERASE_DELAY);
    board_->format({payload[2], payload[3], payload[4], payload[5]});
    return ack(FORMAT, ERASE_DELAY);
}

// Faults are applied in a fixed order on the finished frame, so they combine. Silence overrides
// all the others, and the stray prefix is added last, in front of any damage.
Reply BoardApplication::spoil(std::uint8_t code, Reply reply) {
    return board_->with_faults([&](Faults& f) -> Reply {
        // With only_command set, replies to other requests pass untouched and their fault counts
        // are left unused.
        if (f.only_command && *f.only_command != code)
            return reply;
        // Silence keeps the reply's delay but sends no bytes.
        if (take_fault(f.silence))
            return Reply{{}, reply.delay};
        if (take_fault(f.slow))
            reply.delay = std::max(reply.delay, f.slow_delay);
        Bytes& b = reply.bytes;
        // Only the checksum's low byte changes, so the length and payload still parse.
        if (take_fault(f.bad_checksum))
            b.back() ^= 0x01;
        if (take_fault(f.oversize_length)) {
            b[3] = 0x10;  // 4097 = 0x1001
            b[4] = 0x01;
        }
        // Keeps the five header bytes and half the payload, dropping the checksum: a one-byte
        // acknowledgement is cut to its header. After oversize, n still comes from the real size.
        if (take_fault(f.cut_mid_payload)) {
            const std::size_t n = b.size() - OVERHEAD;
            b.resize(5 + n / 2);
        }
        // None of the junk's 'C' bytes is followed by the second magic byte within the junk, so a
        // reader must skip all seven bytes to reach the real frame.
        if (take_fault(f.stray_prefix)) {
            const Bytes junk = {'x', 'C', 0x00, 'C', 'C', 0x3C, 'C'};
            b.insert(b.begin(), junk.begin(), junk.end());
        }
        return reply;
    });
}

}  // namespace tovexa::sim
