/*
 * Simulates the LPC ISP boot ROM as a Peer. receive splits the host's bytes into lines, and
 * take_line walks them through the autobaud handshake, the crystal line and then commands. command
 * sends each letter to a checking method whose IspCode is answered. A W command switches to the
 * Data stage, where data_line gathers UU lines and their checksum line into the RAM window; C then
 * copies that RAM into the board's flash through edit_flash, and M reads both ranges through
 * visible. Unlock, the prepared sector range and the echo setting last until the board replaces
 * this bootloader.
 */
#include "sim/isp_bootloader.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <sstream>

namespace tovexa::sim {
namespace {

constexpr std::size_t LONGEST_LINE = 1024;  // anything longer is noise, dropped
// The largest byte count a length character may announce: 45 bytes take 15 groups, so 61
// characters counting the length character.
constexpr std::size_t UU_LINE_BYTES = 45;
// C accepts only this count, twice it or four times it, and a copy destination must be a multiple
// of it.
constexpr std::size_t FIRST_COPY_SIZE = 256;

// Only a whole token of decimal digits that fits 32 bits passes: from_chars fails on a sign, an
// empty token or overflow, and a trailing non-digit leaves end short, so "12x" is refused rather
// than read as 12.
std::optional<std::uint32_t> decimal(std::string_view token) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

// Splits on runs of whitespace, so leading or repeated blanks never give empty tokens.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

// Six bits of one UU character; the grave accent stands for 0 as a space does.
std::optional<unsigned> uu_value(char c) {
    // Characters outside space to grave accent are not UU; the mask turns the accent, 64 above
    // space, into 0.
    if (c < ' ' || c > '`')
        return std::nullopt;
    return static_cast<unsigned>(c - ' ') & 0x3F;
}

// Decodes one UU line into `out`; false when it is damaged. The length
// character counts even on a damaged line, so that the chunk stays aligned
// with what the host meant to send.
bool decode_uu_line(const std::string& line, std::vector<std::uint8_t>& out) {
    // An empty line reads as a NUL length, which uu_value refuses. Example: length character '#'
    // announces 3 bytes, one group, so the line needs at least 5 characters; 4 bytes take two
    // groups and 9 characters, and the 6 decoded bytes are cut back to 4 at the resize.
    const auto length = uu_value(line.empty() ? '\0' : line[0]);
    // With no usable length, nothing is appended, since there is no count to keep the chunk
    // aligned.
    if (!length || *length > UU_LINE_BYTES)
        return false;
    const std::size_t groups = (*length + 2) / 3;
    bool intact = line.size() >= 1 + 4 * groups;
    std::vector<std::uint8_t> bytes;
    for (std::size_t g = 0; g < groups; ++g) {
        unsigned group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = 1 + 4 * g + k;
            // A missing or invalid character counts as zero bits, so the line still yields exactly
            // its announced bytes.
            const auto six = at < line.size() ? uu_value(line[at]) : std::nullopt;
            if (!six)
                intact = false;
            group = group << 6 | six.value_or(0);
        }
        // Four 6-bit values make 24 bits, split high byte first.
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        bytes.push_back(static_cast<std::uint8_t>(group));
    }
    bytes.resize(*length);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return intact;
}

// Little-endian 32-bit word at a byte offset; four bytes from `offset` must lie inside `flash`.
std::uint32_t word_at(const Bytes& flash, std::size_t offset) {
    return std::uint32_t{flash[offset]} | std::uint32_t{flash[offset + 1]} << 8 |
           std::uint32_t{flash[offset + 2]} << 16 | std::uint32_t{flash[offset + 3]} << 24;
}

// Protection is on only when the word equals one of ISP_CRP_LEVELS exactly; any other value,
// erased bytes included, leaves compare and low RAM writes open.
bool read_protected(const Bytes& flash) {
    const std::uint32_t crp = word_at(flash, ISP_CRP_WORD);
    return std::find(std::begin(ISP_CRP_LEVELS), std::end(ISP_CRP_LEVELS), crp) !=
           std::end(ISP_CRP_LEVELS);
}

}  // namespace

// The protection is fixed here, so programming or erasing the word only matters once the board
// builds a new bootloader at its next start.
IspBootloader::IspBootloader(SimulatedBoard& board, IspFaults faults)
    : board_(&board), faults_(std::move(faults)), read_protected_(read_protected(board.flash())) {}

// Depends on the address alone, so repeated reads of the shadow agree whatever the flash holds
// underneath.
std::uint8_t boot_rom_byte(std::size_t address) {
    return static_cast<std::uint8_t>(0x5A ^ (address * 13));
}

std::vector<Reply> IspBootloader::receive(std::span<const std::uint8_t> bytes) {
    // replies_ is emptied first and moved out at the end, so each call returns only what its own
    // bytes caused; an unfinished line in line_ carries over to the next call.
    replies_.clear();
    // A silent bootloader swallows everything and keeps its stage, so it never synchronizes.
    if (faults_.silent)
        return {};
    for (const std::uint8_t byte : bytes) {
        // In autobaud only '?' counts and nothing is echoed or collected; bytes after the '?' in
        // the same call already go to Synchronizing, echo included.
        if (stage_ == Stage::Autobaud) {
            // The hang-up comes before the answer, so the '?' that pulls the cable gets no
            // Synchronized and the stage stays at autobaud.
            if (byte == '?' && hangs_up_at('?'))
                return {};
            if (byte == '?') {
                answer(faults_.autobaud_reply.value_or("Synchronized\r\n"));
                stage_ = Stage::Synchronizing;
            }
            continue;
        }
        // The ROM echoes as it receives, data lines included, while echo is on.
        if (echo_)
            answer(std::string(1, static_cast<char>(byte)));
        // CR and LF both end a line and empty lines are skipped, so CR LF is one line end and
        // blank lines never reach take_line.
        if (byte == '\r' || byte == '\n') {
            if (!line_.empty())
                take_line(std::exchange(line_, {}));
            continue;
        }
        // A line reaching LONGEST_LINE is thrown away and collecting starts over with this byte.
        if (line_.size() == LONGEST_LINE)
            line_.clear();
        line_.push_back(static_cast<char>(byte));
    }
    return std::move(replies_);
}

void IspBootloader::take_line(std::string line) {
    switch (stage_) {
        case Stage::Autobaud:
            break;
        case Stage::Synchronizing:
            // Anything but the handshake answer sends the ROM back to autobaud.
            if (line == "Synchronized") {
                answer("OK\r\n");
                stage_ = Stage::Crystal;
            } else {
                stage_ = Stage::Autobaud;
            }
            break;
        case Stage::Crystal:
            // The crystal line may be any decimal number and its value is not kept; anything else
            // returns to autobaud.
            if (decimal(line)) {
                answer("OK\r\n");
                stage_ = Stage::Commands;
            } else {
                stage_ = Stage::Autobaud;
            }
            break;
        case Stage::Commands:
            command(line);
            break;
        case Stage::Data:
            data_line(line);
            break;
    }
}

void IspBootloader::command(const std::string& line) {
    const std::vector<std::string> tokens = split(line);
    if (tokens.empty())
        return;
    // An empty line gets no answer at all, while a first token longer than one character is
    // refused.
    if (tokens[0].size() != 1)
        return answer_code(IspCode::InvalidCommand);
    const char letter = tokens[0][0];
    // The hang-up is checked before the command_answer fault and before the arguments, so even a
    // command with bad arguments can pull the cable.
    if (hangs_up_at(letter))
        return;
    // The canned answer replaces the command: arguments are neither parsed nor checked and no
    // state changes.
    if (faults_.command_answer && faults_.command_answer->letter == letter) {
        return answer(faults_.command_answer->reply + "\r\n");
    }

    std::vector<std::uint32_t> args;
    // One non-decimal token refuses the whole command with ParamError, before any check of the
    // letter's own.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto value = decimal(tokens[i]);
        if (!value)
            return answer_code(IspCode::ParamError);
        args.push_back(*value);
    }
    switch (letter) {
        case 'J': {
            // Without the fault the first line is 0, the success code, then the part ID in
            // decimal.
            const std::int32_t code = faults_.identification_code.value_or(0);
            return answer(std::to_string(code) + "\r\n" + std::to_string(ISP_PART_ID) + "\r\n");
        }
        case 'U':
            return answer_code(unlock(args));
        case 'P':
            return answer_code(prepare(args));
        case 'E': {
            const IspCode code = erase(args);
            // Only a successful erase takes time, one ISP_SECTOR_ERASE_DELAY per sector: E 2 4
            // erases 3 sectors, so its reply waits 300 ms.
            const auto sectors = code == IspCode::Success ? args[1] - args[0] + 1 : 0;
            return answer_code(code, ISP_SECTOR_ERASE_DELAY * sectors);
        }
        case 'A':
            // Exactly one argument, 0 or 1. The A line's own bytes were already echoed under the
            // old setting, since echo happens as each byte arrives.
            if (args.size() != 1 || args[0] > 1)
                return answer_code(IspCode::ParamError);
            echo_ = args[0] == 1;
            return answer_code(IspCode::Success);
        case 'W':
            return answer_code(write_to_ram(args));
        case 'C':
            return answer_code(copy_to_flash(args));
        case 'M': {
            std::size_t difference = 0;
            const IspCode code = compare(args, difference);
            // The code goes out even on failure; only CompareError adds a second line with the
            // offset.
            answer_code(code);
            if (code == IspCode::CompareError)
                answer(std::to_string(difference) + "\r\n");
            return;
        }
        default:
            return answer_code(IspCode::InvalidCommand);
    }
}

IspCode IspBootloader::unlock(const std::vector<std::uint32_t>& args) {
    if (args.size() != 1)
        return IspCode::ParamError;
    // A wrong code leaves an earlier unlock in place.
    if (args[0] != ISP_UNLOCK_CODE)
        return IspCode::InvalidCode;
    unlocked_ = true;
    return IspCode::Success;
}

IspCode IspBootloader::prepare(const std::vector<std::uint32_t>& args) {
    if (args.size() != 2)
        return IspCode::ParamError;
    // Prepare needs no unlock; a new range replaces the old one rather than widening it, and a
    // failing prepare leaves the old range standing.
    if (args[0] > args[1] || args[1] >= SIM_FLASH_SECTORS)
        return IspCode::InvalidSector;
    prepared_ = {args[0], args[1]};
    return IspCode::Success;
}

bool IspBootloader::prepared_for(std::uint32_t first, std::uint32_t last) const {
    // A range inside the prepared one also passes: after P 0 7, E 2 3 is allowed.
    return prepared_ && prepared_->first <= first && last <= prepared_->second;
}

IspCode IspBootloader::erase(const std::vector<std::uint32_t>& args) {
    if (args.size() != 2)
        return IspCode::ParamError;
    if (!unlocked_)
        return IspCode::CmdLocked;
    if (args[0] > args[1] || args[1] >= SIM_FLASH_SECTORS)
        return IspCode::InvalidSector;
    if (!prepared_for(args[0], args[1]))
        return IspCode::SectorNotPrepared;
    // A successful erase uses up the prepare, so the next erase or copy needs another P.
    prepared_.reset();
    board_->edit_flash([&](Bytes& flash) {
        // args[1] is below SIM_FLASH_SECTORS, so the fill ends inside the flash.
        std::fill(flash.begin() + args[0] * SIM_FLASH_SECTOR_SIZE,
                  flash.begin() + (args[1] + 1) * SIM_FLASH_SECTOR_SIZE, 0xFF);
    });
    return IspCode::Success;
}

IspCode IspBootloader::write_to_ram(const std::vector<std::uint32_t>& args) {
    if (args.size() != 2)
        return IspCode::ParamError;
    // Widened to 64 bits so address + count cannot wrap past 2^32 and slip through the window
    // check.
    const std::uint64_t address = args[0];
    const std::uint64_t count = args[1];
    // The whole range must fit the window: 28 bytes at ISP_RAM_WINDOW + 1000 would end at 1028,
    // past 1024, and get AddrError.
    if (address % 4 != 0 || address < ISP_RAM_WINDOW ||
        address + count > ISP_RAM_WINDOW + ISP_RAM_WINDOW_SIZE) {
        return IspCode::AddrError;
    }
    if (count == 0 || count % 4 != 0)
        return IspCode::CountError;
    // Under protection the window's first 256 bytes, up to ISP_PROTECTED_RAM_END, are refused.
    if (read_protected_ && address < ISP_PROTECTED_RAM_END)
        return IspCode::CodeReadProtectionEnabled;
    // A new write drops any chunk left from an earlier one; every line is data from here until
    // write_remaining_ reaches 0 or the data_block_reply fault answers.
    write_address_ = args[0];
    write_remaining_ = args[1];
    chunk_.clear();
    chunk_lines_ = 0;
    chunk_damaged_ = false;
    stage_ = Stage::Data;
    return IspCode::Success;
}

IspCode IspBootloader::copy_to_flash(const std::vector<std::uint32_t>& args) {
    if (args.size() != 3)
        return IspCode::ParamError;
    if (!unlocked_)
        return IspCode::CmdLocked;
    const std::uint64_t destination = args[0];
    const std::uint64_t source = args[1];
    const std::uint64_t count = args[2];
    if (count != FIRST_COPY_SIZE && count != 2 * FIRST_COPY_SIZE && count != 4 * FIRST_COPY_SIZE) {
        return IspCode::CountError;
    }
    if (source % 4 != 0 || source < ISP_RAM_WINDOW ||
        source + count > ISP_RAM_WINDOW + ISP_RAM_WINDOW_SIZE) {
        return IspCode::SrcAddrError;
    }
    if (destination % FIRST_COPY_SIZE != 0)
        return IspCode::DstAddrError;
    if (destination + count > SIM_FLASH_SIZE)
        return IspCode::DstAddrNotMapped;
    // Example: 512 bytes to 7936 end at 8447, so sectors 1 and 2 must both be prepared.
    const auto first_sector = static_cast<std::uint32_t>(destination / SIM_FLASH_SECTOR_SIZE);
    const auto last_sector =
        static_cast<std::uint32_t>((destination + count - 1) / SIM_FLASH_SECTOR_SIZE);
    if (!prepared_for(first_sector, last_sector))
        return IspCode::SectorNotPrepared;
    // Used up like the erase's prepare, before the flash changes.
    prepared_.reset();
    // The source check keeps from + count inside the 1024-byte ram_.
    const std::size_t from = source - ISP_RAM_WINDOW;
    board_->edit_flash([&](Bytes& flash) {
        // Programming only clears bits: an unerased unit shows the old data.
        for (std::size_t i = 0; i < count; ++i)
            flash[destination + i] &= ram_[from + i];
        // The flip follows the AND and only hits an address inside this copy.
        const auto corrupt = faults_.corrupt_copy_at;
        if (corrupt && *corrupt >= destination && *corrupt < destination + count)
            flash[*corrupt] ^= 0xFF;
    });
    return IspCode::Success;
}

IspCode IspBootloader::compare(const std::vector<std::uint32_t>& args,
                               std::size_t& difference) const {
    if (args.size() != 3)
        return IspCode::ParamError;
    // Checked before the addresses: a protected part refuses every compare, RAM included.
    if (read_protected_)
        return IspCode::CodeReadProtectionEnabled;
    const Bytes flash = board_->flash();
    // A zero count passes these checks and compares nothing, so it succeeds.
    if (args[0] % 4 != 0 || args[1] % 4 != 0)
        return IspCode::AddrError;
    if (args[2] % 4 != 0)
        return IspCode::CountError;
    const auto first = visible(flash, args[0], args[2]);
    const auto second = visible(flash, args[1], args[2]);
    if (!first || !second)
        return IspCode::AddrNotMapped;
    const auto [at, unused] = std::mismatch(first->begin(), first->end(), second->begin());
    if (at == first->end())
        return IspCode::Success;
    // The offset counts from the start of both ranges: 8 means the bytes at args[0]+8 and
    // args[1]+8 differ.
    difference = static_cast<std::size_t>(at - first->begin());
    return IspCode::CompareError;
}

std::optional<Bytes> IspBootloader::visible(const Bytes& flash, std::uint64_t address,
                                            std::uint64_t count) const {
    // Flash comes first: a range ending within SIM_FLASH_SIZE reads flash, with bytes below
    // ISP_BOOT_ROM_SHADOW replaced by boot_rom_byte. A range that starts in flash and runs past
    // its end fits neither case and is refused.
    if (address + count <= SIM_FLASH_SIZE) {
        Bytes bytes(flash.begin() + address, flash.begin() + address + count);
        for (std::uint64_t a = address;
             a < std::min<std::uint64_t>(address + count, ISP_BOOT_ROM_SHADOW); ++a) {
            bytes[a - address] = boot_rom_byte(a);
        }
        return bytes;
    }
    if (address >= ISP_RAM_WINDOW && address + count <= ISP_RAM_WINDOW + ISP_RAM_WINDOW_SIZE) {
        const auto from = ram_.begin() + static_cast<std::ptrdiff_t>(address - ISP_RAM_WINDOW);
        return Bytes(from, from + static_cast<std::ptrdiff_t>(count));
    }
    return std::nullopt;
}

void IspBootloader::data_line(const std::string& line) {
    // The line is a checksum once 20 data lines have come, or once the chunk covers what is left
    // of the write. Example: 100 bytes sent as lines of 45, 45 and 10 reach 100 after the third
    // line, so the fourth is the checksum.
    const bool checksum_due =
        chunk_lines_ == ISP_UU_LINES_PER_CHECKSUM || chunk_.size() >= write_remaining_;
    if (!checksum_due) {
        if (!decode_uu_line(line, chunk_))
            chunk_damaged_ = true;
        ++chunk_lines_;
        return;
    }

    // Hanging up here leaves the chunk and the stage as they were, unanswered.
    if (hangs_up_at(HANGUP_AT_DATA))
        return;
    // The checksum is the plain sum of the decoded bytes, written in decimal.
    const unsigned sum = std::accumulate(chunk_.begin(), chunk_.end(), 0u);
    // A chunk longer than what is left of the write fails like a wrong sum.
    const bool good = !chunk_damaged_ && chunk_.size() <= write_remaining_ &&
                      decimal(line) == std::optional<std::uint32_t>(sum);
    // The fault answers before anything is stored and ends the write, good chunk or not.
    if (faults_.data_block_reply) {
        answer(*faults_.data_block_reply + "\r\n");
        stage_ = Stage::Commands;
        return;
    }
    if (good) {
        // good guarantees the chunk fits the remaining count, and write_to_ram kept the range
        // inside the window.
        std::copy(chunk_.begin(), chunk_.end(), ram_.begin() + (write_address_ - ISP_RAM_WINDOW));
        write_address_ += static_cast<std::uint32_t>(chunk_.size());
        write_remaining_ -= static_cast<std::uint32_t>(chunk_.size());
        if (write_remaining_ == 0)
            stage_ = Stage::Commands;
    }
    // After RESEND the host sends the same chunk again.
    answer(good ? "OK\r\n" : "RESEND\r\n");
    // OK or RESEND, the next chunk starts empty.
    chunk_.clear();
    chunk_lines_ = 0;
    chunk_damaged_ = false;
}

bool IspBootloader::hangs_up_at(char letter) {
    // Only matching letters decrement hangup_count: with a count of 2 the first such command
    // passes and the second pulls the cable. The fault is then cleared, so it fires once per
    // bootloader.
    if (faults_.hangup_at != letter || --faults_.hangup_count > 0)
        return false;
    faults_.hangup_at.reset();
    board_->pull_cable();
    return true;
}

void IspBootloader::answer(std::string_view text) {
    // Free text joins the last reply, so echoes after a coded reply travel with it and share its
    // delay.
    if (replies_.empty())
        replies_.emplace_back();
    replies_.back().bytes.insert(replies_.back().bytes.end(), text.begin(), text.end());
}

void IspBootloader::answer_code(IspCode code, serial::Duration delay) {
    const std::string text = std::to_string(static_cast<std::int32_t>(code)) + "\r\n";
    // Each code opens a reply of its own, so an erase's delay holds back only that reply.
    replies_.push_back(Reply{Bytes(text.begin(), text.end()), delay});
}

SimulatedBoard::BootloaderFactory isp_bootloader_factory(IspFaults faults) {
    // Each start into the bootloader builds a new IspBootloader with its own copy of the faults,
    // so hang-up counts, unlock and stage all begin afresh.
    return [faults](SimulatedBoard& board) -> std::unique_ptr<Peer> {
        return std::make_unique<IspBootloader>(board, faults);
    };
}

}  // namespace tovexa::sim
