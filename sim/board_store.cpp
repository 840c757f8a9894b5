// The simulated board's state as text, versioned by its first line; the
// StateFile keeps it on disk.
//
//   TOVEXA-SIMULATED-BOARD 1
//   format_date <hex bytes>
//   sound <hex name> <size> <start> <kind> <day> <month> <year> <hour>   (0..n lines)
//   data <hex bytes>      (after a sound line: the data bytes it received)
//   flash <hex bytes, SIM_FLASH_SIZE of them>
//   end

#include <sstream>

#include "common/file_bytes.h"
#include "sim/simulated_board.h"

namespace tovexa::sim {
namespace {

constexpr const char* MAGIC_LINE = "TOVEXA-SIMULATED-BOARD 1";

std::string to_hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 0x0F]);
    }
    return out;
}

bool from_hex(std::string_view hex, std::string& out) {
    if (hex == "-")
        return out.clear(), true;
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : hex.substr(i, 2)) {
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return false;
            }
            value = value * 16 + digit;
        }
        out.push_back(static_cast<char>(value));
    }
    return true;
}

// Empty texts are written as "-" so that every field is one word.
std::string hex_word(std::string_view bytes) {
    return bytes.empty() ? "-" : to_hex(bytes);
}

bool read_byte_field(std::istringstream& in, std::uint8_t& out) {
    unsigned value = 0;
    if (!(in >> value) || value > 0xFF)
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

bool SimulatedBoard::load(const std::string& path) {
    // Closed on exec and refused when it is a pipe or a device, as the
    // state file is when the port opens.
    auto bytes = read_file_bytes(path, MAX_STATE_BYTES);
    return bytes && take_state(std::string(bytes->begin(), bytes->end()));
}

bool SimulatedBoard::take_state(const std::string& text) {
    std::istringstream file(text);
    std::string line;
    if (!std::getline(file, line) || line != MAGIC_LINE)
        return false;

    std::string format_date;
    std::vector<StoredSound> sounds;
    Bytes flash;
    bool ended = false;
    while (!ended && std::getline(file, line)) {
        std::istringstream in(line);
        std::string key, word;
        in >> key;
        if (key == "format_date") {
            if (!(in >> word) || !from_hex(word, format_date))
                return false;
        } else if (key == "sound") {
            StoredSound sound;
            if (!(in >> word) || !from_hex(word, sound.name) || sound.name.size() > SIM_NAME_SIZE)
                return false;
            if (!(in >> sound.size >> sound.start))
                return false;
            for (std::uint8_t* field :
                 {&sound.kind, &sound.day, &sound.month, &sound.year, &sound.hour}) {
                if (!read_byte_field(in, *field))
                    return false;
            }
            sounds.push_back(std::move(sound));
        } else if (key == "data") {
            // A state written before the boards kept their pages has none.
            std::string bytes;
            if (sounds.empty() || !sounds.back().data.empty() || !(in >> word) ||
                !from_hex(word, bytes))
                return false;
            sounds.back().data.assign(bytes.begin(), bytes.end());
        } else if (key == "flash") {
            std::string bytes;
            if (!(in >> word) || !from_hex(word, bytes) || bytes.size() != SIM_FLASH_SIZE)
                return false;
            flash.assign(bytes.begin(), bytes.end());
        } else if (key == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    if (!ended || flash.empty())
        return false;

    std::lock_guard lock(mutex_);
    format_date_ = std::move(format_date);
    sounds_ = std::move(sounds);
    flash_ = std::move(flash);
    return true;
}

std::string SimulatedBoard::state_text() const {
    std::ostringstream out;
    std::lock_guard lock(mutex_);
    out << MAGIC_LINE << '\n' << "format_date " << hex_word(format_date_) << '\n';
    for (const StoredSound& s : sounds_) {
        out << "sound " << hex_word(s.name) << ' ' << s.size << ' ' << s.start << ' '
            << unsigned(s.kind) << ' ' << unsigned(s.day) << ' ' << unsigned(s.month) << ' '
            << unsigned(s.year) << ' ' << unsigned(s.hour) << '\n';
        if (!s.data.empty()) {
            out << "data "
                << to_hex(std::string_view(reinterpret_cast<const char*>(s.data.data()),
                                           s.data.size()))
                << '\n';
        }
    }
    out << "flash "
        << to_hex(std::string_view(reinterpret_cast<const char*>(flash_.data()), flash_.size()))
        << '\n'
        << "end\n";
    return out.str();
}

}  // namespace tovexa::sim
