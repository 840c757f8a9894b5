// Feeds arbitrary bytes to the reply reader as if a board had sent them, and
// to the two record decoders.

#include <algorithm>
#include <cstdlib>

#include "board/frame.h"
#include "board/records.h"
#include "common/utf8.h"
#include "serial/serial_link.h"

namespace {

using namespace tovexa;

// A port whose input is the fuzz data; silence once it is used up.
class InputDevice final : public serial::PortDevice {
public:
    explicit InputDevice(std::span<const std::uint8_t> input) : input_(input) {}
    Result<std::size_t> read_some(std::span<std::uint8_t> buffer, serial::Duration) override {
        const std::size_t n = std::min(buffer.size(), input_.size());
        std::copy_n(input_.begin(), n, buffer.begin());
        input_ = input_.subspan(n);
        return n;
    }
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes, serial::Duration) override {
        return bytes.size();
    }
    Status set_modem_line(serial::ModemLine, bool) override { return {}; }

private:
    std::span<const std::uint8_t> input_;
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool contains(std::span<const std::uint8_t> haystack, const board::Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    serial::ManualClock clock;
    serial::SerialLink link("fuzz", serial::BOARD_BAUD, std::make_unique<InputDevice>(input),
                            clock);
    for (;;) {
        auto reply = board::read_reply(link);
        if (!reply)
            break;
        // A frame accepted is one that was really there, whole and bounded.
        check(reply->payload.size() <= board::MAX_REPLY_PAYLOAD);
        check(contains(input, board::encode_frame(reply->code, reply->payload)));
    }

    const board::BoardInfo info = board::decode_info(input);
    for (const auto* text :
         {&info.product, &info.versions, &info.format_date, &info.memory_chip, &info.serial}) {
        check(is_valid_utf8(*text));
    }
    if (auto entry = board::decode_sound_entry(input)) {
        check(is_valid_utf8(entry->name));
        check(entry->kind != 0x00 && entry->kind != 0xFF);
    }
    return 0;
}
