#pragma once
// A sound board kept in memory: its information record, its stored sounds,
// its microcontroller flash and the program that runs on it. Shared by every
// simulated port opened on it; one lock guards it all, because two jobs of
// the application may race for it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "serial/port_device.h"
#include "sim/faults.h"
#include "sim/peer.h"
#include "sim/state_file.h"

namespace tovexa::sim {

inline constexpr std::uint32_t SIM_TOTAL_BLOCKS = 0x7FA;
inline constexpr std::uint32_t SIM_BLOCK_BYTES = 4096;
inline constexpr std::size_t SIM_NAME_SIZE = 16;
inline constexpr const char* BUSY_TEXT = "Device or resource busy";

struct BoardIdentity {
    std::string product = "Bruiteur Ravelle 24 V";
    std::string versions = "HW 2.1 / FW 1.07";
    std::string memory_chip = "W25Q64 8 Mo";
    std::string serial = "KXV-A4611C98";
    std::uint32_t total_blocks = SIM_TOTAL_BLOCKS;
};

struct StoredSound {
    std::string name;  // raw bytes, at most 16
    std::uint32_t size = 0;
    std::uint32_t start = 0;
    std::uint8_t kind = 0;
    std::uint8_t day = 0, month = 0, year = 0, hour = 0;
    // Every data byte received for it, in order: the blank page, then its
    // pages as they came, so that a test can compare them with what was
    // meant to be written. Empty for a sound put there by a test, or kept
    // by a state file older than the pages.
    Bytes data{};
    friend bool operator==(const StoredSound&, const StoredSound&) = default;
};

struct ReceivedRequest {
    std::uint8_t code = 0;
    Bytes payload;
};

enum class Program { Application, Bootloader, Reset };

// Words 0..7 of the vector table sum to 0 and word 0 is programmed.
bool vector_checksum_valid(std::span<const std::uint8_t> flash);
// An erased flash holding a minimal valid image, so that the application starts.
Bytes valid_flash_image();

class SimulatedBoard {
public:
    using BootloaderFactory = std::function<std::unique_ptr<Peer>(SimulatedBoard&)>;

    // `store_path`: the file the board is loaded from when its port opens,
    // and where every completed change is saved; empty keeps the board in
    // memory only.
    explicit SimulatedBoard(std::string store_path = {}, BootloaderFactory bootloader = {});
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    // --- the board's state; every call takes the lock ---
    BoardIdentity identity() const;
    void set_identity(BoardIdentity identity);
    std::string format_date() const;
    std::vector<StoredSound> sounds() const;
    std::uint32_t used_blocks() const;
    // Fails, storing nothing, when the sound does not fit in the memory left.
    Status store_sound(StoredSound sound);
    // Clears the sounds and records the date of the format.
    void format(std::array<std::uint8_t, 4> date);
    Faults faults() const;
    void set_faults(Faults faults);
    // Runs `use` on the faults under the lock, so that counts run down safely.
    template <typename F>
    auto with_faults(F&& use) {
        std::lock_guard lock(mutex_);
        return use(faults_);
    }
    std::vector<ReceivedRequest> received() const;
    // Also pulls the cable when the faults ask for it at this request.
    void record_request(std::uint8_t code, std::span<const std::uint8_t> payload);
    // Whether the cable has been pulled: the port then fails as a device gone.
    bool unplugged() const;
    // Pulls it, as a fault of the program running does.
    void pull_cable();

    // The microcontroller's flash, SIM_FLASH_SIZE bytes. `edit_flash` changes
    // it under the lock and saves the board afterwards.
    Bytes flash() const;
    void edit_flash(const std::function<void(Bytes&)>& edit);

    Program running() const;
    // How many times a program (application or bootloader) has started:
    // each restart through the modem lines costs a real board its settling.
    std::size_t starts() const;
    void set_bootloader_factory(BootloaderFactory factory);

    // --- the port side, used by the simulated port device ---
    // Holds the port until release_port; with a store, also locks its file
    // against other processes and loads the board from it. A file that is
    // not a simulated board's state is refused and left as it is.
    Status acquire_port();
    void release_port();
    // The failure of the last save while the port is held, as a board whose
    // memory failed: the port's reads and writes fail with it.
    Status storage_status() const;
    // Bytes that a program starting now emits (none otherwise).
    Bytes set_modem_line(serial::ModemLine line, bool asserted);
    std::vector<Reply> receive(std::span<const std::uint8_t> bytes);

    // --- persistence ---
    // A missing, foreign or damaged file leaves the board as it was; tells
    // whether the file was taken.
    bool load(const std::string& path);
    bool take_state(const std::string& text);
    std::string state_text() const;

private:
    Bytes start_program();
    void save_if_stored();

    mutable std::recursive_mutex mutex_;
    StateFile store_;
    std::optional<std::string> storage_failure_;
    BootloaderFactory bootloader_factory_;
    BoardIdentity identity_;
    std::string format_date_;
    std::vector<StoredSound> sounds_;
    Faults faults_;
    std::vector<ReceivedRequest> received_;
    Bytes flash_;
    std::unique_ptr<Peer> peer_;
    Program running_ = Program::Application;
    bool dtr_ = false;
    bool rts_ = false;
    bool held_ = false;
    std::size_t starts_ = 0;
};

// The boards behind the simulated TOVEX ports, the k-th behind
// simulated_port_name(k).
using SimulatedBoards = std::vector<std::shared_ptr<SimulatedBoard>>;

// The boards that TOVEXA_SIMULATOR switches on, as many as
// TOVEXA_SIMULATOR_BOARDS asks for, each with its own serial number and its
// own file beside the one named (memory only when the name is empty); none
// when the variable is not set. The caller keeps them for as long as the
// simulated ports should exist.
SimulatedBoards simulated_boards_from_environment(
    const SimulatedBoard::BootloaderFactory& bootloader = {});

// The files the simulated boards named by the environment keep their state
// in; none when they live in memory or there are none.
std::vector<std::string> simulated_state_files_from_environment();

}  // namespace tovexa::sim
