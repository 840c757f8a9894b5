#include "serial/serial_link.h"

#include <array>

namespace tovexa::serial {

SerialLink::SerialLink(std::string port_name, std::uint32_t baud,
                       std::unique_ptr<PortDevice> device, Clock& clock)
    : port_name_(std::move(port_name)), baud_(baud), device_(std::move(device)), clock_(&clock) {}

Status SerialLink::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto written = device_->write_some(bytes, timeout_);
        if (!written)
            return std::move(written).take_error();
        bytes = bytes.subspan(*written);
    }
    return {};
}

Status SerialLink::write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<std::optional<std::uint8_t>> SerialLink::read_byte() {
    std::uint8_t byte = 0;
    auto count = device_->read_some(std::span(&byte, 1), timeout_);
    if (!count)
        return std::move(count).take_error();
    if (*count == 0)
        return std::optional<std::uint8_t>{};
    return std::optional<std::uint8_t>{byte};
}

Result<std::size_t> SerialLink::read_some(std::span<std::uint8_t> buffer) {
    return device_->read_some(buffer, timeout_);
}

Status SerialLink::set_rts(bool asserted) {
    return device_->set_modem_line(ModemLine::Rts, asserted);
}
Status SerialLink::set_dtr(bool asserted) {
    return device_->set_modem_line(ModemLine::Dtr, asserted);
}

Result<SerialLink> open_link(const Connector& connector, const std::string& port_name,
                             std::uint32_t baud) {
    auto device = connector.open_device(port_name, baud);
    if (!device)
        return fail("ouverture " + port_name + " échouée: " + device.error());
    return SerialLink(port_name, baud, std::move(*device), *connector.clock);
}

Status reset_to_application(SerialLink& link) {
    if (auto s = link.set_dtr(true); !s)
        return s;
    link.clock().sleep_for(20ms);
    if (auto s = link.set_rts(false); !s)
        return s;
    link.clock().sleep_for(50ms);
    if (auto s = link.set_dtr(false); !s)
        return s;
    link.clock().sleep_for(50ms);
    return {};
}

Status reset_to_bootloader(SerialLink& link) {
    if (auto s = link.set_rts(true); !s)
        return s;
    if (auto s = link.set_dtr(true); !s)
        return s;
    link.clock().sleep_for(10ms);
    if (auto s = link.set_dtr(false); !s)
        return s;
    link.clock().sleep_for(10ms);
    return link.set_rts(false);
}

void drain_input(SerialLink& link) {
    link.set_timeout(DRAIN_TIMEOUT);
    std::array<std::uint8_t, DRAIN_CHUNK> chunk{};
    for (;;) {
        auto count = link.read_some(chunk);
        if (!count || *count == 0)
            break;
    }
    link.set_timeout(DEFAULT_TIMEOUT);
}

}  // namespace tovexa::serial
