#pragma once
// The board's two records: the information fields answered to CMD_INFO and
// one stored sound answered to CMD_SOUND_ENTRY.
//
// CMD_INFO payload: text fields separated by 0x00, in order product,
// versions, format date, memory chip, serial, used blocks (hex), total
// blocks (hex); later fields are ignored.
//
// CMD_SOUND_ENTRY payload, 29 bytes:
//   0  16  name, ISO 8859-1, padded with 0x00
//   16  4  size in bytes, little-endian
//   20  4  start address (unused)
//   24  1  kind: 1..254 a sound; 0 or 255 ends the list
//   25  1  day    26  1  month    27  1  year - 2000    28  1  hour (UTC)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_info.h"
#include "common/result.h"
#include "serial/serial_link.h"

namespace tovexa::board {

inline constexpr std::size_t SOUND_ENTRY_SIZE = 29;
inline constexpr std::size_t SOUND_NAME_SIZE = 16;
inline constexpr std::uint8_t SOUND_KIND_NONE = 0x00;
inline constexpr std::uint8_t SOUND_KIND_END = 0xFF;
// A board that never ends its list would otherwise keep the reading forever.
inline constexpr std::size_t MAX_LISTED_SOUNDS = 256;
inline constexpr const char* ENDLESS_LIST_TEXT =
    "liste des sons interminable : plus de 256 entrées";

// Followed by " (n octets au lieu de 29)": a sound-entry request answered
// with a payload too short to be an entry.
inline constexpr const char* NOT_AN_ENTRY_TEXT =
    "le bruiteur a répondu à la liste des sons par autre chose qu'une entrée";

// An information request answered by its own bytes: a loop-back plug, or a
// device that is no board, hands back what it is sent.
inline constexpr const char* ECHO_TEXT =
    "le port renvoie ce qu'il reçoit : aucun bruiteur ne répond";
// Followed by " (n champs sur 7)": an information record the board cut short,
// which would read as a board without memory.
inline constexpr const char* INCOMPLETE_RECORD_TEXT =
    "le bruiteur a répondu à la demande d'informations par un relevé incomplet";
inline constexpr std::size_t INFO_FIELDS = 7;

// Whether a reading may stand without its list of sounds. For showing the
// board it may: the list is then empty. A reading that decides or confirms
// a change, or reports what the board holds, may not, since an empty list
// would read as "no sound"; nor may it take for the end of the list a reply
// that is no entry at all.
enum class Listing { MayFail, Required };

// Never fails: missing texts are empty, malformed numbers 0.
BoardInfo decode_info(std::span<const std::uint8_t> payload);

// The reply to CMD_INFO as a record to decode: refused when it is the
// request's own echo (ECHO_TEXT) or holds fewer than INFO_FIELDS fields.
Status check_info_reply(std::uint8_t code, std::span<const std::uint8_t> payload);

// A name as an entry holds it: its first 16 bytes, 0x00 read as a space,
// white space removed from the end; UTF-8 as this program sends it (a
// character cut by the end of the field dropped), or else one character per
// byte (ISO 8859-1), as other tools wrote it.
std::string decode_sound_name(std::span<const std::uint8_t> bytes);

// The name a sound sent as `sent_name` is listed under: its first 16 bytes,
// read back as decode_sound_name reads an entry's.
std::string stored_sound_name(std::string_view sent_name);

// Nothing when the payload ends the list.
std::optional<SoundEntry> decode_sound_entry(std::span<const std::uint8_t> payload);

// Asks for the first entry, then the next ones, until the board ends the
// list; the text of the first failed request or reply otherwise. A reply too
// short to be an entry ends the list too, unless the listing is required:
// a refusal is no end marker.
Result<std::vector<SoundEntry>> list_sounds(serial::SerialLink& link,
                                            Listing listing = Listing::MayFail);

}  // namespace tovexa::board
