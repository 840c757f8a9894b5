#pragma once
// A port that leads to a SimulatedBoard instead of a device node. Reads
// honour the given clock, so that a ManualClock test of a silent board runs
// in no real time; with pacing, both directions take their line time at the
// opened baud (10 bits per byte).

#include <cstdint>
#include <deque>
#include <memory>

#include "common/result.h"
#include "serial/clock.h"
#include "serial/port_device.h"
#include "sim/simulated_board.h"

namespace tovexa::sim {

inline constexpr const char* NO_SUCH_PORT_TEXT = "No such file or directory";
inline constexpr unsigned BITS_PER_BYTE = 10;  // 8N1: start, 8 data, stop
inline constexpr std::size_t TRANSMIT_BUFFER_BYTES = 4096;

class SimulatedPortDevice final : public serial::PortDevice {
public:
    // Holds the board's port exclusively until destroyed; "Device or resource
    // busy" when another device holds it.
    static Result<std::unique_ptr<SimulatedPortDevice>> open(std::shared_ptr<SimulatedBoard> board,
                                                             serial::Clock& clock,
                                                             std::uint32_t baud, bool paced);
    ~SimulatedPortDevice() override;
    SimulatedPortDevice(const SimulatedPortDevice&) = delete;
    SimulatedPortDevice& operator=(const SimulatedPortDevice&) = delete;

    Result<std::size_t> read_some(std::span<std::uint8_t> buffer,
                                  serial::Duration timeout) override;
    Result<std::size_t> write_some(std::span<const std::uint8_t> bytes,
                                   serial::Duration timeout) override;
    Status set_modem_line(serial::ModemLine line, bool asserted) override;

private:
    struct Incoming {
        serial::TimePoint due;
        std::uint8_t byte;
    };

    SimulatedPortDevice(std::shared_ptr<SimulatedBoard> board, serial::Clock& clock,
                        std::uint32_t baud, bool paced);
    serial::Duration byte_time() const;
    // A pulled cable, or a memory that failed to keep a change.
    Status line_status() const;
    void queue(const Bytes& bytes, serial::Duration delay);
    // A board that babbles: one noise byte every `every`, in place of what
    // it would answer.
    std::size_t read_noise(std::span<std::uint8_t> buffer, serial::Duration timeout,
                           serial::Duration every);

    std::shared_ptr<SimulatedBoard> board_;
    serial::Clock* clock_;
    std::uint32_t baud_;
    bool paced_;
    std::deque<Incoming> incoming_;
    serial::TimePoint line_free_{};  // when the last byte written leaves the line
    serial::TimePoint next_noise_{};
    std::size_t noise_sent_ = 0;
};

// Opens simulated_port_name(k) on boards[k]; any other name goes to
// `others`, or fails as a missing device when there is none.
serial::Connector simulated_connector(SimulatedBoards boards, serial::Clock& clock, bool paced,
                                      serial::PortOpener others = {});
// One board behind SIMULATED_PORT_NAME.
serial::Connector simulated_connector(std::shared_ptr<SimulatedBoard> board, serial::Clock& clock,
                                      bool paced);

}  // namespace tovexa::sim
