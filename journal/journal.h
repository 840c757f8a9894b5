#pragma once
// The journal: every sound Tovexa writes to a board, per user, with its
// pages, so that a sound can be removed (format, then the others written
// back byte for byte), a board's set restored after a format or onto
// another board, and a set exported to a file.
//
// The model, in the board's terms:
//
//   Sound records. A write is recorded before its first byte (Pending), with
//   what the board will list for it (name, size, date fields), the pages
//   exactly as sent and where they came from. The listing that confirms it
//   makes it Stored (`confirm`); a write cut short leaves it Pending until
//   the next reading of that board (`note_reading`, or the reading a next
//   write starts with), which finds it in the listing (Stored) or not
//   (NeverStored). A sound on a board is matched to its record by serial
//   number, name, size and date fields (and kind); a pending one by a size
//   within one block of the foretold one, as a write's confirmation allows.
//   A sound that matches no record is not kept (« pas dans le carnet »): it
//   can be listed, not written back. Sounds seen beside a write are kept as
//   NotKept records, without pages, so that a set can name them.
//
//   Sets. Every change of a board's set of sounds adds a set, the board's
//   sounds in its order afterwards, with its reason:
//     write    the sounds listed before the write, then the new one;
//     format   no sound;
//     remove, restore, copy: the steps of a change (its format and its
//              writes), tagged with the change they belong to.
//   Earlier sets stay: they are the board's history. A change first records
//   its aim (`begin_change`): the full set it means the board to hold, made
//   of records already in the journal (of this board or, for a copy,
//   another). Its steps follow; `finish_change` closes it once the listing
//   shows the aim reached, and a reading whose listing shows it does so too.
//   A change cut short (kill -9, a cable pulled after its format) stays
//   Open: its aim is the board's last known set until it is finished, or
//   another change begins on that board (Superseded), or a plain write goes
//   to the board (Abandoned: the owner moved on).
//
//   current_set     the latest set the board held as far as the journal
//                   knows (a change's steps included, its aim not).
//   last_known_set  what « Restaurer les sons » restores: the aim of the
//                   board's open change when there is one; otherwise the
//                   latest set that is no format and holds a sound the
//                   journal keeps (or the aim of a finished change, which
//                   may be deliberately empty: the last sound removed).
//                   A format, by mistake or not, leaves it as it was.
//
// How the board's operations use it (one Journal per thread):
//   write    WriteRecorder (write_recorder.h) given to upload_pages or
//            read_and_upload_sound as their observer;
//   reading  note_reading(info): each listed sound, kept or not;
//   format   record_format(serial) once the format is confirmed;
//   remove   note_reading; refuse when another listed sound is not kept or
//            its pages() fail; begin_change(Remove, the others' ids);
//            format_board, record_format(serial, change); for each aimed
//            sound, upload_pages(sent_name, pages(id)) with a WriteRecorder
//            whose origin is the sound's own with rewrite_of = id, and the
//            change; finish_change once the last is confirmed;
//   restore  last_known_set (of this board, or of --from's: a Copy onto this
//            one), checked against the board's memory and the three-sound
//            limit; then as remove, formatting first when the board holds
//            anything;
//   export   export_set(last_known_set); read_set_file, import_set, then a
//            restore aiming at the ids import_set gives.
//
// Failures are values with a French reason and never stop a write: the
// caller says the sound was not recorded, and why, and goes on. A database
// found damaged (not a database, or pages that do not hold together) is
// never written over: it is renamed to "{file}.damaged-{UTC date}" (with
// its -wal and -shm) and a new one is started; the failure or the notice
// that tells it is given once.
//
// Threads and processes: a Journal is one SQLite connection, for one thread
// at a time. Each process, or each worker thread, opens its own; they share
// the file through write-ahead logging, each change in one transaction that
// takes the write lock at its start and waits up to the busy time-out for
// another's, so that none is lost.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_pages.h"
#include "board/board_info.h"
#include "board/write_observer.h"
#include "common/result.h"
#include "journal/database.h"
#include "journal/journal_place.h"
#include "journal/journal_types.h"

namespace tovexa::journal {

using namespace std::chrono_literals;

struct JournalOptions {
    std::string program_version;  // recorded with every write: app's version_line()
    std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
    std::chrono::milliseconds busy_timeout = 10s;
};

class Journal;
struct OpenedJournal;
struct ExportedSet;

// The journal of this user (journal_place_from_environment), made private
// and brought to the current schema. Failure: "le carnet {path} ne peut pas
// être ouvert : {why}", or the texts of a newer schema or of another
// program's file (schema.h), which leave the file as it was.
OpenedJournal open_journal(const JournalOptions& options = {});
OpenedJournal open_journal_at(const JournalPlace& place, const JournalOptions& options = {});

// An exported file (export_set), opened read-only: it is read, never
// changed, and a damaged one is not set aside. read_set_file reads its set.
Result<Journal> open_set_file(const std::string& file);

class Journal {
public:
    Journal(Journal&&) noexcept;
    Journal& operator=(Journal&&) noexcept;
    ~Journal();

    const std::string& path() const { return place_.path; }

    // --- a write ---

    // Before the sound's first byte: the record (Pending), the pages, and
    // the board's set after the write (set reason Write, or the reason of
    // `change` when the write is one of its steps). The listing the write
    // was decided on (write.before) is a reading of the board: pending
    // records are resolved against it first. A write outside any change
    // abandons the board's open change. Gives the record's id; a board
    // that gave no serial number is refused (NO_SERIAL_TEXT).
    Result<std::int64_t> record_pending(const board::SoundWrite& write, const Origin& origin,
                                        std::optional<std::int64_t> change = std::nullopt);
    // The listing showed it: Stored, with the size the board lists (even
    // when a reading raced the write and marked it never stored).
    Status confirm(std::int64_t sound, const board::SoundEntry& listed);

    // --- readings ---

    // At each reading of a board: resolves its pending records against the
    // listing, finishes its open change when the listing shows its aim,
    // then matches the listing. Writes nothing for a board the journal does
    // not know (its sounds are all not kept).
    Result<std::vector<ListedSound>> note_reading(const board::BoardInfo& info);
    // The same match without changing anything: a pending record counts as
    // kept when the listing shows it.
    Result<std::vector<ListedSound>> match_listing(const board::BoardInfo& info);

    // --- formats and changes ---

    // The board's set is then empty; with `change`, as one of its steps.
    Status record_format(const std::string& serial,
                         std::optional<std::int64_t> change = std::nullopt);
    // The aim of a remove, restore or copy onto board `serial`: `aim` are
    // ids of kept records (of any board), in the order they are to be
    // written. Supersedes the board's open change. Gives the change's id,
    // for the steps and for finish_change.
    Result<std::int64_t> begin_change(const std::string& serial, SetReason reason,
                                      std::span<const std::int64_t> aim);
    Status finish_change(std::int64_t change);

    // --- sets ---

    // Nothing for a board the journal has no set of.
    Result<std::optional<BoardSet>> current_set(const std::string& serial);
    Result<std::optional<BoardSet>> last_known_set(const std::string& serial);
    // The aim of the board's change in progress.
    Result<std::optional<BoardSet>> open_change(const std::string& serial);

    // --- sounds and pages ---

    Result<std::optional<SoundRecord>> sound(std::int64_t id);
    // The sound's pages, once found intact (their SHA-256 as recorded).
    // Failure: "les pages du son « {name} » ne peuvent pas être relues
    // intactes du carnet : {why}" (or the journal's own failure).
    Result<std::vector<audio::SoundPage>> pages(std::int64_t sound);

    // --- history ---

    // Every board the journal knows, by serial number.
    Result<std::vector<BoardSummary>> boards();
    // Nothing for a board the journal does not know. Pages are not read.
    Result<std::optional<BoardHistory>> history(const std::string& serial);

    // --- files ---

    // A small journal of the same schema holding `set` alone: the board,
    // its sounds (their records and pages; sounds not kept by name only),
    // and the set. Written beside `file` and renamed onto it, so that a
    // failure never leaves half a file.
    Status export_set(const BoardSet& set, const std::string& file);
    // The kept sounds of a set read from a file (read_set_file) taken in as
    // stored sounds of the board they were exported from (the one this
    // journal already has for the same sound, when it has it), without
    // changing that board's sets: their ids, in the set's order, for
    // begin_change (a restore from the file), nothing for a sound not kept.
    Result<std::vector<std::optional<std::int64_t>>> import_set(const ExportedSet& set);

private:
    friend OpenedJournal open_journal_at(const JournalPlace&, const JournalOptions&);
    friend Result<Journal> open_set_file(const std::string&);
    Journal(JournalPlace place, Database db, JournalOptions options, bool read_only);

    // The failure of an operation, told as the journal's: a damaged file is
    // set aside and a new one started first.
    Error reading_failed(Error error);
    Error writing_failed(Error error);
    Error failed(Error error, const char* what);
    std::string now_text() const;

    // The set of the board `serial` that `find` picks, none when the journal
    // does not know the board.
    using SetFinder =
        std::function<Result<std::optional<std::int64_t>>(Database&, std::int64_t board)>;
    Result<std::optional<BoardSet>> board_set(const std::string& serial, const SetFinder& find);

    JournalPlace place_;
    Database db_;
    JournalOptions options_;
    bool read_only_ = false;
};

struct OpenedJournal {
    Result<Journal> journal;
    // Said once, when the journal was found damaged and set aside.
    std::optional<std::string> notice;
};

// A set read back from an exported file: the board's last known set there,
// with the pages of each kept sound (found intact), in the set's order; the
// pages of a sound not kept are empty.
struct ExportedSet {
    BoardSet set;
    std::vector<std::vector<audio::SoundPage>> pages;
};
Result<ExportedSet> read_set_file(const std::string& file);

inline constexpr const char* NO_SERIAL_TEXT =
    "le bruiteur n'a pas donné de numéro de série : le son ne peut pas lui être attribué";

// Prefix of the texts a caller shows when a write went on without its
// record: "le son n'a pas été inscrit au carnet : {reason}".
inline constexpr const char* NOT_RECORDED_TEXT = "le son n'a pas été inscrit au carnet : ";

}  // namespace tovexa::journal
