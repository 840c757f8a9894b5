/*
 * Builds small Intel HEX texts from the record helpers and hands them to code that reads paths.
 * two_unit_image and image_with_stack build one image, valid or faulty depending on the word
 * passed. refused_images pairs each faulty text with the exact message the checks must give.
 * TempFile writes a text to a fresh file that lives as long as the object.
 */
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

// Least significant byte first: le_word(0x10001FF0) gives F0 1F 00 10, the opening bytes of
// two_unit_image's first record.
inline std::vector<std::uint8_t> le_word(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// Two units of data (0 and 1 024), with `crp` as the protection word when given.
inline std::string two_unit_image(std::optional<std::uint32_t> crp = std::nullopt) {
    // Stack pointer 0x10001FF0, then reset handler 0x000000C1; the refused case for a handler
    // outside the flash keeps this stack word and changes only the handler.
    std::string text = data_record(0x0000, {0xF0, 0x1F, 0x00, 0x10, 0xC1, 0x00, 0x00, 0x00}) + "\n";
    if (crp)
        text += data_record(firmware::CRP_WORD_OFFSET, le_word(*crp)) + "\n";
    text += data_record(0x0400, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n";
    return text + EOF_RECORD + "\n";
}

// A vector table with this initial stack pointer and a reset handler in the
// flash, then the end record.
inline std::string image_with_stack(std::uint32_t stack) {
    std::vector<std::uint8_t> table = le_word(stack);
    // The same reset handler as two_unit_image, so only the stack word decides whether the table
    // passes; the refused cases pass 0, 0x1000, 0x10000000 and 0x10002004.
    table.insert(table.end(), {0xC1, 0x00, 0x00, 0x00});
    return data_record(0x0000, table) + "\n" + EOF_RECORD + "\n";
}

struct RefusedImage {
    const char* why;
    std::string text;
    std::string error;
    friend void PrintTo(const RefusedImage& c, std::ostream* os) { *os << c.why; }
};

// Addresses in the messages follow from the records: a type 04 record with 00 01 moves data at
// 0xF3FE to 0x1F3FE, so its third byte, at 0x1F400 = 128000, is the first past the end; segment
// 0x2000 times 16 gives 0x20000; four bytes at 0x8000 end at 32771, past the 32 768 bytes of
// sectors 0 to 7.
inline std::vector<RefusedImage> refused_images() {
    const std::string good = data_record(0x0000, {0xF0, 0x1F, 0x00, 0x10}) + "\n";
    return {
        {"a text that is not Intel HEX", "bonjour\nceci n'est pas un firmware\n",
         "fichier Intel HEX refusé, ligne 1 : enregistrement mal formé"},
        {"a record whose checksum is wrong, after good ones",
         good + "\n" + data_record(0x0010, {1, 2, 3, 4}) + "\n:0400000001020304F1\n" + EOF_RECORD +
             "\n",
         "fichier Intel HEX refusé, ligne 4 : somme de contrôle fausse"},
        {"a byte count that does not match the data",
         good + hex_record(0x00, 0x0010, {1, 2, 3}, 2) + "\n" + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 2 : nombre d'octets faux"},
        {"a line cut short", good + data_record(0x0010, {1, 2, 3}).substr(0, 12) + "\n",
         "fichier Intel HEX refusé, ligne 2 : enregistrement mal formé"},
        {"a file cut after a whole record", good,
         "fichier Intel HEX refusé : enregistrement de fin (type 01) manquant, le fichier est "
         "peut-être tronqué"},
        {"data running past the flash's end through a linear address",
         good + hex_record(0x04, 0, {0x00, 0x01}) + "\n" + data_record(0xF3FE, {1, 2, 3, 4}) +
             "\n" + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 3 : données à l'adresse 0x1F400 au-delà de la fin de "
         "la mémoire flash (128000 octets)"},
        {"a segment address past the flash's end",
         good + segment_record(0x2000) + "\n" + data_record(0, {1}) + "\n" + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 2 : adresse 0x20000 au-delà de la fin de la mémoire "
         "flash (128000 octets)"},
        {"only the end record", EOF_RECORD + "\n", firmware::TEXT_NO_BLOCK},
        {"data past sector 7", data_record(0x8000, {1, 2, 3, 4}) + "\n" + EOF_RECORD + "\n",
         "ce firmware ne tient pas dans les secteurs 0 à 7 (32 Kio) : il a des données jusqu'à "
         "l'adresse 32771 — programmation refusée"},
        {"CRP3 locks the bootloader out", two_unit_image(firmware::CRP3),
         firmware::TEXT_LOCKS_ISP_OUT},
        {"NO_ISP locks the bootloader out", two_unit_image(firmware::NO_ISP),
         firmware::TEXT_LOCKS_ISP_OUT},
        {"no vector table: the first line left out",
         data_record(0x0400, {1, 2, 3, 4, 5, 6, 7, 8}) + "\n" + EOF_RECORD + "\n",
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0xFFFFFFFF, démarrage 0xFFFFFFFF à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"a reset handler outside the flash",
         data_record(0x0000, {0xF0, 0x1F, 0x00, 0x10, 0x01, 0x00, 0x01, 0x00}) + "\n" + EOF_RECORD +
             "\n",
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0x10001FF0, démarrage 0x00010001 à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"two files joined with cat: records after the end record",
         two_unit_image() + "\n" + data_record(0x0800, {1, 2, 3, 4}) + "\n" + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 5 : texte après l'enregistrement de fin (type 01) : "
         "deux fichiers mis bout à bout ?"},
        {"a second end record", two_unit_image() + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 4 : texte après l'enregistrement de fin (type 01) : "
         "deux fichiers mis bout à bout ?"},
        {"a signature line after the end record", two_unit_image() + "signé par X\n",
         "fichier Intel HEX refusé, ligne 4 : texte après l'enregistrement de fin (type 01) : "
         "deux fichiers mis bout à bout ?"},
        {"a stack pointer of 0", image_with_stack(0),
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0x00000000, démarrage 0x000000C1 à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"a stack pointer in the flash", image_with_stack(0x00001000),
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0x00001000, démarrage 0x000000C1 à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"a stack pointer at the start of the RAM: its first push leaves it",
         image_with_stack(0x10000000),
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0x10000000, démarrage 0x000000C1 à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"a stack pointer past the end of the RAM", image_with_stack(0x10002004),
         "ce firmware ne commence pas par la table des vecteurs du microcontrôleur (pile "
         "0x10002004, démarrage 0x000000C1 à l'adresse 0) : la carte ne démarrerait pas — "
         "programmation refusée"},
        {"a record laid over another",
         data_record(0x0000, {0xF0, 0x1F, 0x00, 0x10, 0xC1, 0x00, 0x00, 0x00}) + "\n" +
             data_record(0x0004, {0xFF, 0xFF, 0xFF, 0xFF}) + "\n" + EOF_RECORD + "\n",
         "fichier Intel HEX refusé, ligne 2 : données en double à l'adresse 0x4, déjà données "
         "plus haut"},
    };
}

// A file holding `text`, removed with the object.
class TempFile {
public:
    // mkstemp creates the file under a name no other file has; the descriptor is closed and the
    // file reopened by name to write text in binary mode, byte for byte.
    explicit TempFile(const std::string& text) {
        std::string pattern = std::filesystem::temp_directory_path() / "tovexa-firmware-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << text;
    }
    // Copies are deleted so that no second object removes the same path.
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tovexa::testing
