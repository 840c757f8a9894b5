#pragma once
// The boot ROM's serial ISP bootloader of an NXP LPC microcontroller, as far
// as a flasher uses it: autobaud handshake, echo, unlock, prepare, erase,
// write to RAM with UU-encoded data, copy RAM to flash, part identification.
// It keeps LPC's rules: erase and copy need the unlock and a fresh prepare,
// and flash bits only go from 1 to 0 until erased.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/peer.h"
#include "sim/simulated_board.h"

namespace tovexa::sim {

// Return codes of the LPC ISP command set.
enum class IspCode : std::int32_t {
    Success = 0,
    InvalidCommand = 1,
    SrcAddrError = 2,
    DstAddrError = 3,
    DstAddrNotMapped = 5,
    CountError = 6,
    InvalidSector = 7,
    SectorNotPrepared = 9,
    CompareError = 10,  // followed by the offset of the first difference
    ParamError = 12,
    AddrError = 13,
    AddrNotMapped = 14,
    CmdLocked = 15,
    InvalidCode = 16,
    CodeReadProtectionEnabled = 19,
};

inline constexpr std::uint32_t ISP_PART_ID = 0x2540102B;  // LPC1114/302
inline constexpr std::uint32_t ISP_UNLOCK_CODE = 23130;
inline constexpr std::uint32_t ISP_RAM_WINDOW = 0x1000'0200;  // where W may write
inline constexpr std::size_t ISP_RAM_WINDOW_SIZE = 1024;
inline constexpr std::size_t ISP_UU_LINES_PER_CHECKSUM = 20;
inline constexpr serial::Duration ISP_SECTOR_ERASE_DELAY = std::chrono::milliseconds(100);
// Flash addresses below this read as the boot ROM while the bootloader runs.
inline constexpr std::size_t ISP_BOOT_ROM_SHADOW = 512;
// The code read protection word and the levels that disable the compare.
// The boot ROM reads the word once, as the part starts: a protection written
// or erased afterwards takes effect at the next restart.
inline constexpr std::size_t ISP_CRP_WORD = 0x2FC;
inline constexpr std::uint32_t ISP_CRP_LEVELS[] = {0x12345678, 0x87654321, 0x43218765};
// Under protection, writes to RAM below this address are refused: the ROM
// keeps its own variables there.
inline constexpr std::uint32_t ISP_PROTECTED_RAM_END = 0x1000'0300;

// What the boot ROM holds where it shadows the flash: not the flash's bytes.
std::uint8_t boot_rom_byte(std::size_t address);

// Misbehaviours, fixed when the bootloader starts.
struct IspFaults {
    bool silent = false;  // answers nothing, not even the handshake
    // Answers the identification with this code (then the part number).
    std::optional<std::int32_t> identification_code;
    // Answers every command with this letter by `reply` + CR LF, without
    // carrying it out: a number refuses it, anything else garbles it.
    struct CommandAnswer {
        char letter;
        std::string reply;
    };
    std::optional<CommandAnswer> command_answer;
    // Answers each data block's checksum line with this instead of OK.
    std::optional<std::string> data_block_reply;
    // Answers "?" with this instead of "Synchronized" CR LF.
    std::optional<std::string> autobaud_reply;
    // A copy over this flash address stores the byte there with its bits
    // flipped, and still answers 0.
    std::optional<std::uint32_t> corrupt_copy_at;
    // The cable is pulled as the bootloader receives the `hangup_count`-th
    // (since it started) command of this letter: '?' the autobaud question,
    // HANGUP_AT_DATA a data block's checksum line.
    std::optional<char> hangup_at;
    int hangup_count = 1;
};

inline constexpr char HANGUP_AT_DATA = '#';

class IspBootloader final : public Peer {
public:
    // Starts as the part starts: the protection is read from the flash now.
    explicit IspBootloader(SimulatedBoard& board, IspFaults faults = {});

    std::vector<Reply> receive(std::span<const std::uint8_t> bytes) override;

private:
    enum class Stage { Autobaud, Synchronizing, Crystal, Commands, Data };

    void take_line(std::string line);
    void command(const std::string& line);
    IspCode unlock(const std::vector<std::uint32_t>& args);
    IspCode prepare(const std::vector<std::uint32_t>& args);
    IspCode erase(const std::vector<std::uint32_t>& args);
    IspCode write_to_ram(const std::vector<std::uint32_t>& args);
    IspCode copy_to_flash(const std::vector<std::uint32_t>& args);
    IspCode compare(const std::vector<std::uint32_t>& args, std::size_t& difference) const;
    // `count` bytes from `address` as the bootloader reads them: `flash`
    // behind the ROM shadow, or the RAM window; nothing outside both.
    std::optional<Bytes> visible(const Bytes& flash, std::uint64_t address,
                                 std::uint64_t count) const;
    void data_line(const std::string& line);
    bool prepared_for(std::uint32_t first, std::uint32_t last) const;

    // Pulls the cable when the faults ask for it at this command.
    bool hangs_up_at(char letter);
    void answer(std::string_view text);
    void answer_code(IspCode code, serial::Duration delay = {});

    SimulatedBoard* board_;
    IspFaults faults_;
    bool read_protected_ = false;
    Stage stage_ = Stage::Autobaud;
    bool echo_ = true;
    bool unlocked_ = false;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> prepared_;
    std::vector<std::uint8_t> ram_ = std::vector<std::uint8_t>(ISP_RAM_WINDOW_SIZE, 0);
    std::string line_;

    // A write to RAM in progress.
    std::uint32_t write_address_ = 0;
    std::uint32_t write_remaining_ = 0;
    std::vector<std::uint8_t> chunk_;  // decoded since the last checksum line
    std::size_t chunk_lines_ = 0;
    bool chunk_damaged_ = false;

    std::vector<Reply> replies_;
};

SimulatedBoard::BootloaderFactory isp_bootloader_factory(IspFaults faults = {});

}  // namespace tovexa::sim
