#pragma once
// Small firmware texts for the checks that every image passes, and a way to
// hand one to the code that reads files.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/image_check.h"
#include "hex_records.h"

namespace tovexa::testing {

inline std::vector<std::uint8_t> le_word(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// Two units of data (0 and 1 024), with `crp` as the protection word when given.
inline std::string two_unit_image(std::optional<std::uint32_t> crp = std::nullopt) {
    std::string text = data_record(0x0000, {0xF0, 0x1F, 0x00, 0x10, 0xC1, 0x00, 0x00, 0x00}) + "\n";
    if (crp)
        text += data_record(firmware::CRP_WORD_OFFSET, le_word(*crp)) + "\n";
    text += data_record(0x0400, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n";
    return text + EOF_RECORD + "\n";
}

struct RefusedImage {
    const char* why;
    std::string text;
    std::string error;
    friend void PrintTo(const RefusedImage& c, std::ostream* os) { *os << c.why; }
};

inline std::vector<RefusedImage> refused_images() {
    return {
        {"a text that is not Intel HEX", "bonjour\nceci n'est pas un firmware\n",
         firmware::TEXT_NO_BLOCK},
        {"records whose checksums are all wrong", ":0400000001020304F1\n" + EOF_RECORD + "\n",
         firmware::TEXT_NO_BLOCK},
        {"data past sector 7", data_record(0x8000, {1, 2, 3, 4}) + "\n" + EOF_RECORD + "\n",
         "ce firmware ne tient pas dans les secteurs 0 à 7 (32 Kio) : il a des données jusqu'à "
         "l'adresse 32771 — programmation refusée"},
        {"CRP3 locks the bootloader out", two_unit_image(firmware::CRP3),
         firmware::TEXT_LOCKS_ISP_OUT},
        {"NO_ISP locks the bootloader out", two_unit_image(firmware::NO_ISP),
         firmware::TEXT_LOCKS_ISP_OUT},
    };
}

// A file holding `text`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& text) {
        std::string pattern = std::filesystem::temp_directory_path() / "tovexa-firmware-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tovexa::testing
