// The sounds of an exported set taken into this journal, so that a restore
// from the file can aim at them as at any kept sound, and a journal can
// move to another computer.

#include "journal/journal.h"
#include "journal/packed_pages.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// The record this journal already has for the same sound of the same board.
Result<std::optional<std::int64_t>> same_record(Database& db, std::int64_t board,
                                                std::int64_t content, const SoundRecord& sound) {
    // Matches on board, content, name, size, date fields and Stored state, and takes the lowest
    // id. Importing the same file twice therefore gives the same ids instead of duplicate records.
    auto query = db.prepare(
        "SELECT id FROM sounds WHERE board_id = ?1 AND content_id = ?2 AND stored_name = ?3 "
        "AND size = ?4 AND day = ?5 AND month = ?6 AND year = ?7 AND hour = ?8 AND state = ?9 "
        "ORDER BY id LIMIT 1");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, board)
        .bind(2, content)
        .bind(3, sound.stored_name)
        .bind(4, std::int64_t{sound.size})
        .bind(5, std::int64_t{sound.day})
        .bind(6, std::int64_t{sound.month})
        .bind(7, std::int64_t{sound.year})
        .bind(8, std::int64_t{sound.hour})
        .bind(9, rows::code_of(SoundState::Stored));
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    // No row means the journal has no such record yet.
    return *row ? std::optional(query->integer(0)) : std::nullopt;
}

// Adds a Stored record for the sound under `board`. The `content` id stands for its pages.
// Positions 13 to 20 are left to rows::bind_origin.
Result<std::int64_t> insert_copy(Database& db, std::int64_t board, std::int64_t content,
                                 const SoundRecord& sound) {
    auto insert = db.prepare(
        "INSERT INTO sounds (board_id, state, place, sent_name, stored_name, size, kind, day, "
        "month, year, hour, content_id, source_path, source_sha256, range_start, range_end, "
        "fade_in, fade_out, normalize, trim_silence, written_at, confirmed_at, program_version) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
        "?18, ?19, ?20, ?21, ?22, ?23)");
    if (!insert)
        return std::move(insert).take_error();
    Statement& q = *insert;
    const Origin& origin = sound.origin;
    // The state is Stored whatever state the record held in the file.
    q.bind(1, board)
        .bind(2, rows::code_of(SoundState::Stored))
        .bind(3, static_cast<std::int64_t>(sound.place))
        .bind(4, sound.sent_name)
        .bind(5, sound.stored_name)
        .bind(6, std::int64_t{sound.size})
        .bind(7, std::int64_t{sound.kind})
        .bind(8, std::int64_t{sound.day})
        .bind(9, std::int64_t{sound.month})
        .bind(10, std::int64_t{sound.year})
        .bind(11, std::int64_t{sound.hour})
        .bind(12, content);
    rows::bind_origin(q, origin);
    q.bind(21, sound.written_at).bind(22, sound.confirmed_at).bind(23, sound.program_version);
    if (auto done = q.run(); !done)
        return std::move(done).take_error();
    return db.last_insert_id();
}

}  // namespace

Result<std::vector<std::optional<std::int64_t>>> Journal::import_set(const ExportedSet& set) {
    // A journal opened on a set file is read-only and takes nothing in.
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    // Without a serial number there is no board to attribute the sounds to.
    if (set.set.serial.empty())
        return fail(NO_SERIAL_TEXT);
    // Packed and checked before the write lock is taken.
    std::vector<std::optional<PackedPages>> packed;
    // Exactly one entry per sound. It is empty for a sound not kept, or one beyond the pages read,
    // so the second loop's index lines up with the set's order.
    for (std::size_t i = 0; i < set.set.sounds.size(); ++i) {
        const SoundRecord& sound = set.set.sounds[i];
        if (!sound.kept() || i >= set.pages.size()) {
            packed.emplace_back();
            continue;
        }
        packed.emplace_back(pack_pages(set.pages[i]));
        // A single mismatch fails the whole import before any write.
        if (packed.back()->sha256 != sound.pages_sha256)
            return fail("les pages du son « " + sound.stored_name +
                        " » ne sont pas celles de son enregistrement");
    }
    // One time for the whole import, passed to touch_board.
    const std::string now = now_text();
    // Inside a lambda so that any failure goes once through writing_failed. Any early return skips
    // the commit below.
    auto imported = [&]() -> Result<std::vector<std::optional<std::int64_t>>> {
        auto transaction = Transaction::begin(db_);
        if (!transaction)
            return std::move(transaction).take_error();
        // The board the set was exported from, found or added under its serial.
        auto board = rows::touch_board(db_, set.set.serial, std::nullopt, now);
        if (!board)
            return std::move(board).take_error();
        std::vector<std::optional<std::int64_t>> ids;
        for (std::size_t i = 0; i < set.set.sounds.size(); ++i) {
            // Holds the sound's place, so a set of three whose second sound is not kept gives [id,
            // nothing, id].
            if (!packed[i]) {
                ids.emplace_back();
                continue;
            }
            auto content = rows::store_content(db_, *packed[i]);
            if (!content)
                return std::move(content).take_error();
            auto same = same_record(db_, *board, *content, set.set.sounds[i]);
            if (!same)
                return std::move(same).take_error();
            // An existing record is reused rather than copied.
            if (*same) {
                ids.push_back(*same);
                continue;
            }
            auto id = insert_copy(db_, *board, *content, set.set.sounds[i]);
            if (!id)
                return std::move(id).take_error();
            ids.push_back(*id);
        }
        // Only after every sound is taken in are the ids returned.
        if (auto committed = transaction->commit(); !committed)
            return std::move(committed).take_error();
        return ids;
    }();
    if (!imported)
        return writing_failed(std::move(imported).take_error());
    return imported;
}

}  // namespace tovexa::journal
