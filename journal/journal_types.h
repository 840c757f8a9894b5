#pragma once
// The values the journal gives back: plain copies, never tied to the
// database they came from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/conversion_options.h"
#include "audio/sound_selection.h"
#include "board/board_info.h"
#include "board/date_stamp.h"
#include "journal/sha256.h"

namespace tovexa::journal {

// Where a sound stands, as far as the journal knows.
enum class SoundState {
    Pending,      // recorded before its first byte; no listing has shown it yet
    Stored,       // a listing of its board showed it
    NeverStored,  // the first listing after it did not show it
    NotKept,      // seen on a board beside a sound Tovexa wrote, written by
                  // another tool or before the journal: no pages, no origin
};

// Why a board's set changed.
enum class SetReason { Write, Format, Remove, Restore, Copy };

// Where a change (a remove, a restore, a copy) stands; aims only.
enum class ChangeState {
    Open,        // begun, not finished: the board may hold less than its aim
    Done,        // the listing showed the aim reached
    Superseded,  // another change of the same board began before it ended
    Abandoned,   // a plain write on the board came after it: the owner moved on
};

// What a sound was made from. For a sound written back from the journal
// (remove, restore, copy), the origin of the sound it copies, and that
// sound's record in `rewrite_of`.
struct Origin {
    std::string source_path;  // empty: none known
    std::optional<Sha256> source_sha256;
    std::optional<audio::SampleRange> range;  // samples at 44 100 Hz
    audio::Fades fades;
    bool normalize = false;
    bool trim_silence = false;
    std::optional<std::int64_t> rewrite_of;

    friend bool operator==(const Origin&, const Origin&) = default;
};

// The origin of a sound decoded from `path` with `options`. The file's
// SHA-256 is left unset when the file cannot be read again (it is gone, or
// a pipe): the sound is recorded all the same.
Origin file_origin(const std::string& path, const audio::ConversionOptions& options);

// One sound on one board, without its pages.
struct SoundRecord {
    std::int64_t id = 0;
    std::string serial;
    SoundState state = SoundState::Pending;
    std::size_t place = 0;    // in the board's list when it was written (or seen), from 1
    std::string sent_name;    // the header's name, whole; empty for a sound not kept
    std::string stored_name;  // as the board lists it
    // As the board lists it: its own word once a listing showed the sound,
    // foretold (board::listed_sound_size) while pending or never stored.
    std::uint32_t size = 0;
    std::uint8_t kind = 0;
    std::uint8_t day = 0, month = 0, hour = 0;
    std::uint16_t year = 0;              // 2026, as SoundEntry holds it
    std::size_t page_count = 0;          // 0 for a sound not kept
    std::optional<Sha256> pages_sha256;  // of its pages, all in one run; none when not kept
    Origin origin;
    std::string written_at;    // "2026-12-15T10:00:00Z", UTC; when first seen for one not kept
    std::string confirmed_at;  // when a listing first showed it; empty until then
    std::string program_version;

    // The journal has its pages: it can be written back.
    bool kept() const { return state != SoundState::NotKept; }
    // What the board's listing shows for it.
    board::SoundEntry entry() const;
    // The header's date stamp, as a write sends it.
    board::DateStamp stamp() const;

    friend bool operator==(const SoundRecord&, const SoundRecord&) = default;
};

// A board's sounds at one moment, in the board's order: the sounds the
// board held after a change, or those a change in progress aims at.
// Sounds never stored are left out.
struct BoardSet {
    std::int64_t id = 0;
    std::string serial;
    SetReason reason = SetReason::Write;
    std::string made_at;
    bool aim = false;                         // what a change aims at, not what the board held
    std::optional<std::int64_t> change;       // the change whose step it is, or which it aims for
    std::optional<ChangeState> change_state;  // aims only
    std::vector<SoundRecord> sounds;

    friend bool operator==(const BoardSet&, const BoardSet&) = default;
};

// Shown for a sound of a board that the journal does not keep.
inline constexpr const char* NOT_KEPT_TEXT = "pas dans le carnet";

// One entry of a board's listing, held against the journal.
struct ListedSound {
    std::size_t place = 0;  // in the listing, from 1
    board::SoundEntry entry;
    std::optional<SoundRecord> record;  // set when the sound is kept

    bool kept() const { return record.has_value(); }
};

struct BoardSummary {
    std::string serial;
    std::uint32_t total_blocks = 0;  // at its last reading or write
    std::string first_seen;
    std::string last_seen;
    std::size_t sounds_written = 0;  // records of sounds it was sent, stored or not

    friend bool operator==(const BoardSummary&, const BoardSummary&) = default;
};

// One change of a board's set, as the history lists it: the record ids of
// the set it left (or aimed at), in the board's order, without its sounds.
struct SetChange {
    std::int64_t id = 0;
    SetReason reason = SetReason::Write;
    std::string made_at;
    bool aim = false;
    std::optional<std::int64_t> change;
    std::optional<ChangeState> change_state;
    std::vector<std::int64_t> sounds;
};

struct BoardHistory {
    BoardSummary board;
    std::vector<SoundRecord> sounds;  // every record of the board, oldest first
    std::vector<SetChange> sets;      // every change, oldest first
    std::optional<BoardSet> current;
    std::optional<BoardSet> last_known;
};

// French names, for texts and the JSON of the command line.
// "en attente de confirmation", "enregistré", "jamais enregistré", "pas dans le carnet".
const char* state_name(SoundState state);
// "écriture", "formatage", "retrait", "restauration", "copie".
const char* reason_name(SetReason reason);

}  // namespace tovexa::journal
