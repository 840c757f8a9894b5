/*
 * Keeps one simulated sound board's state behind a mutex and runs on it whichever peer the last
 * start chose, the sound application or a bootloader from the factory. The modem lines drive
 * restarts: asserting DTR holds the part in reset with no peer, and releasing it calls
 * start_program, which picks the bootloader when RTS is asserted or the flash fails the vector
 * checksum. acquire_port and release_port bracket each session; with a store path, acquire reloads
 * the state under the file's lock, and each change to sounds, format or flash is written back by
 * save_if_stored.
 */
#include "sim/simulated_board.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "serial/port_hints.h"

#include "sim/board_application.h"
#include "sim/simulated_port.h"

namespace tovexa::sim {
namespace {

// Once this many requests are held, record_request drops the oldest before adding one.
constexpr std::size_t RECEIVED_KEPT = 4096;
constexpr const char* FACTORY_FORMAT_DATE = "12/03/2024 14h";

// index counts words, not bytes: index 1 reads bytes 4 to 7, little-endian.
std::uint32_t word_at(std::span<const std::uint8_t> flash, std::size_t index) {
    const std::size_t i = index * 4;
    return std::uint32_t(flash[i]) | std::uint32_t(flash[i + 1]) << 8 |
           std::uint32_t(flash[i + 2]) << 16 | std::uint32_t(flash[i + 3]) << 24;
}

// Rounds up in 64 bits, so sizes near 2^32 cannot wrap: a size of 0 takes no block, a size of 1 a
// whole one.
std::uint32_t blocks_of(std::uint32_t size) {
    return static_cast<std::uint32_t>((std::uint64_t(size) + SIM_BLOCK_BYTES - 1) /
                                      SIM_BLOCK_BYTES);
}

}  // namespace

bool vector_checksum_valid(std::span<const std::uint8_t> flash) {
    // The eight vector words must sum to zero modulo 2^32; erased flash is turned away by its
    // first word before any sum.
    if (flash.size() < 32 || word_at(flash, 0) == 0xFFFFFFFFu)
        return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 8; ++i)
        sum += word_at(flash, i);
    return sum == 0;
}

Bytes valid_flash_image() {
    Bytes flash(SIM_FLASH_SIZE, 0xFF);
    // Stack top, reset and fault handlers, then the checksum word.
    const std::uint32_t words[7] = {0x10001FE0, 0x000000C1, 0x000000C3, 0x000000C5,
                                    0x00000000, 0x00000000, 0x00000000};
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // The eighth word is the negated sum of the first seven, so all eight add to zero and
        // vector_checksum_valid accepts the image.
        const std::uint32_t word = i < 7 ? words[i] : 0u - sum;
        sum += word;
        for (int b = 0; b < 4; ++b)
            flash[i * 4 + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return flash;
}

// A new board starts with a valid image and the application already running, without
// start_program, so starts_ counts only later starts.
SimulatedBoard::SimulatedBoard(std::string store_path, BootloaderFactory bootloader)
    : store_(std::move(store_path)),
      bootloader_factory_(std::move(bootloader)),
      format_date_(FACTORY_FORMAT_DATE),
      flash_(valid_flash_image()),
      peer_(std::make_unique<BoardApplication>(*this)) {}

SimulatedBoard::~SimulatedBoard() = default;

BoardIdentity SimulatedBoard::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void SimulatedBoard::set_identity(BoardIdentity identity) {
    std::lock_guard lock(mutex_);
    identity_ = std::move(identity);
}

std::string SimulatedBoard::format_date() const {
    std::lock_guard lock(mutex_);
    return format_date_;
}

std::vector<StoredSound> SimulatedBoard::sounds() const {
    std::lock_guard lock(mutex_);
    return sounds_;
}

std::uint32_t SimulatedBoard::used_blocks() const {
    std::lock_guard lock(mutex_);
    std::uint32_t used = 0;
    for (const auto& sound : sounds_)
        used += blocks_of(sound.size);
    return used;
}

Status SimulatedBoard::store_sound(StoredSound sound) {
    std::lock_guard lock(mutex_);
    const std::uint32_t used = used_blocks();
    // The fit is checked in whole blocks and in 64 bits: a one-byte sound still needs a block.
    if (std::uint64_t(used) + blocks_of(sound.size) > identity_.total_blocks) {
        return fail("mémoire pleine");
    }
    // Too long a name is cut to SIM_NAME_SIZE rather than refused.
    if (sound.name.size() > SIM_NAME_SIZE)
        sound.name.resize(SIM_NAME_SIZE);
    // Sounds lie end to end in whole blocks, so a new one starts right after the used blocks.
    sound.start = used * SIM_BLOCK_BYTES;
    sounds_.push_back(std::move(sound));
    save_if_stored();
    return {};
}

void SimulatedBoard::format(std::array<std::uint8_t, 4> date) {
    std::lock_guard lock(mutex_);
    sounds_.clear();
    char text[32];
    // date holds day, month, years since 2000 and hour; each is padded to two digits and the year
    // gets 2000 added.
    std::snprintf(text, sizeof text, "%02u/%02u/%04u %02uh", unsigned(date[0]), unsigned(date[1]),
                  2000u + date[2], unsigned(date[3]));
    format_date_ = text;
    save_if_stored();
}

Faults SimulatedBoard::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimulatedBoard::set_faults(Faults faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

std::vector<ReceivedRequest> SimulatedBoard::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void SimulatedBoard::record_request(std::uint8_t code, std::span<const std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    if (received_.size() == RECEIVED_KEPT)
        received_.erase(received_.begin());
    received_.push_back({code, Bytes(payload.begin(), payload.end())});
    // hangup_at_count decreases only on requests with the chosen code; at 0 the fault clears and
    // the board is unplugged, so a count of 1 unplugs at the first such request, which is still
    // recorded.
    if (faults_.hangup_at == code && --faults_.hangup_at_count == 0) {
        faults_.hangup_at.reset();
        faults_.unplugged = true;
    }
}

void SimulatedBoard::pull_cable() {
    std::lock_guard lock(mutex_);
    faults_.unplugged = true;
}

bool SimulatedBoard::unplugged() const {
    std::lock_guard lock(mutex_);
    return faults_.unplugged;
}

Bytes SimulatedBoard::flash() const {
    std::lock_guard lock(mutex_);
    return flash_;
}

void SimulatedBoard::edit_flash(const std::function<void(Bytes&)>& edit) {
    std::lock_guard lock(mutex_);
    edit(flash_);
    // Whatever the edit did to the size, the flash is back to SIM_FLASH_SIZE bytes, padded with
    // 0xFF, before it is saved.
    flash_.resize(SIM_FLASH_SIZE, 0xFF);
    save_if_stored();
}

Program SimulatedBoard::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SimulatedBoard::set_bootloader_factory(BootloaderFactory factory) {
    std::lock_guard lock(mutex_);
    bootloader_factory_ = std::move(factory);
}

Status SimulatedBoard::acquire_port() {
    std::lock_guard lock(mutex_);
    // An unplugged board fails as a missing device for as long as it lives.
    if (faults_.unplugged)
        return fail(serial::port_failure_text(ENOENT, {}));
    // port_held is counted down only on opens that would otherwise go ahead, not while the port is
    // already held.
    if (held_ || take_fault(faults_.port_held))
        return fail(BUSY_TEXT);
    if (!store_.path().empty()) {
        // Another process may have changed the board since this one started.
        auto text = store_.lock_and_read(state_text());
        if (!text)
            return std::move(text).take_error();
        // State that does not parse releases the file's lock and fails the open, leaving the file
        // untouched.
        if (!take_state(*text)) {
            store_.unlock();
            return fail("le fichier " + store_.path() +
                        " n'est pas l'état d'un bruiteur simulé ; il est laissé tel quel");
        }
        // A flash that another process erased, or left half-written when it
        // was killed, holds no code to run: the part sits in its bootloader.
        if (running_ == Program::Application && !vector_checksum_valid(flash_))
            start_program();
    }
    // A storage failure keeps being reported until the next successful open.
    storage_failure_.reset();
    held_ = true;
    return {};
}

Status SimulatedBoard::storage_status() const {
    std::lock_guard lock(mutex_);
    if (storage_failure_)
        return fail(*storage_failure_);
    return {};
}

void SimulatedBoard::release_port() {
    std::lock_guard lock(mutex_);
    held_ = false;
    store_.unlock();
    // Closing the port drops both lines: a board held in reset starts again.
    rts_ = false;
    // rts_ is cleared first, so releasing DTR starts the application when the flash allows it, not
    // the bootloader.
    if (dtr_)
        set_modem_line(serial::ModemLine::Dtr, false);
}

Bytes SimulatedBoard::set_modem_line(serial::ModemLine line, bool asserted) {
    std::lock_guard lock(mutex_);
    // RTS only takes effect at the next start.
    if (line == serial::ModemLine::Rts) {
        rts_ = asserted;
        return {};
    }
    const bool was_reset = dtr_;
    dtr_ = asserted;
    // With the peer gone, receive answers nothing while the part is held in reset.
    if (asserted) {
        peer_.reset();
        running_ = Program::Reset;
        return {};
    }
    // Releasing DTR starts the program only after a reset; the bytes the new peer emits go back to
    // the caller.
    if (!was_reset)
        return {};
    return start_program();
}

std::size_t SimulatedBoard::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

Bytes SimulatedBoard::start_program() {
    ++starts_;
    // The boot ROM enters the bootloader when asked to, or when no valid
    // application image is present.
    if (!rts_ && vector_checksum_valid(flash_) && !take_fault(faults_.start_in_bootloader)) {
        peer_ = std::make_unique<BoardApplication>(*this);
        running_ = Program::Application;
    } else {
        // Without a bootloader factory the part runs nothing and receive stays silent.
        peer_ = bootloader_factory_ ? bootloader_factory_(*this) : nullptr;
        running_ = Program::Bootloader;
    }
    return peer_ ? peer_->start() : Bytes{};
}

std::vector<Reply> SimulatedBoard::receive(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!peer_)
        return {};
    return peer_->receive(bytes);
}

void SimulatedBoard::save_if_stored() {
    // A board without a state file keeps everything in memory.
    if (store_.path().empty())
        return;
    // Nothing kept: the host must hear of it, as of a failing memory chip.
    if (auto saved = store_.replace(state_text()); !saved)
        storage_failure_ = saved.error();
}

std::vector<std::string> simulated_state_files_from_environment() {
    const char* path = std::getenv(SIMULATOR_ENV);
    // An unset or empty variable gives no files; otherwise one path per board index.
    if (path == nullptr || *path == '\0')
        return {};
    const std::size_t count = simulated_board_count(std::getenv(SIMULATOR_BOARDS_ENV));
    std::vector<std::string> files;
    for (std::size_t index = 0; index < count; ++index)
        files.push_back(simulated_state_path(path, index));
    return files;
}

SimulatedBoards simulated_boards_from_environment(
    const SimulatedBoard::BootloaderFactory& bootloader) {
    const char* path = std::getenv(SIMULATOR_ENV);
    // Only an unset variable gives no boards here; each board keeps the identity it was built with
    // except for its serial, taken from its index.
    if (path == nullptr)
        return {};
    const std::size_t count = simulated_board_count(std::getenv(SIMULATOR_BOARDS_ENV));
    SimulatedBoards boards;
    for (std::size_t index = 0; index < count; ++index) {
        auto board =
            std::make_shared<SimulatedBoard>(simulated_state_path(path, index), bootloader);
        BoardIdentity identity = board->identity();
        identity.serial = simulated_board_serial(index);
        board->set_identity(std::move(identity));
        boards.push_back(std::move(board));
    }
    return boards;
}

}  // namespace tovexa::sim
