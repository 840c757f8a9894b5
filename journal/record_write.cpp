// A write in the journal: its record before the sound's first byte, with
// the pages and the board's set after it; its confirmation by the listing.

#include <set>

#include "board/upload_pages.h"
#include "journal/journal.h"
#include "journal/matching.h"
#include "journal/packed_pages.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// A sound listed beside a write that the journal does not keep: the record
// that already names it, or a new one.
Result<std::int64_t> not_kept_record(Database& db, std::int64_t board,
                                     const board::SoundEntry& entry, std::size_t place,
                                     std::set<std::int64_t>& taken, const std::string& now,
                                     const std::string& version) {
    // Finds not-kept records of this board with the same name, size, kind and date fields, newest
    // id first.
    auto same = rows::sounds(
        db,
        "WHERE s.board_id = ?1 AND s.state = ?2 AND s.stored_name = ?3 AND s.size = ?4 "
        "AND s.kind = ?5 AND s.day = ?6 AND s.month = ?7 AND s.year = ?8 AND s.hour = ?9 "
        "ORDER BY s.id DESC",
        [&](Statement& q) {
            q.bind(1, board)
                .bind(2, rows::code_of(SoundState::NotKept))
                .bind(3, entry.name)
                .bind(4, std::int64_t{entry.size})
                .bind(5, std::int64_t{entry.kind})
                .bind(6, std::int64_t{entry.day})
                .bind(7, std::int64_t{entry.month})
                .bind(8, std::int64_t{entry.year})
                .bind(9, std::int64_t{entry.hour});
        });
    if (!same)
        return std::move(same).take_error();
    // `taken` holds the ids already used in the set being built. If two listed entries are
    // identical, the first takes the newest matching record and the second takes the next one.
    // When all matches are taken, a new row is inserted.
    for (const SoundRecord& record : *same) {
        if (taken.insert(record.id).second)
            return record.id;
    }
    // The new record has an empty sent_name and no content, and its place is the 1-based position
    // in the listing.
    auto insert = db.prepare(
        "INSERT INTO sounds (board_id, state, place, sent_name, stored_name, size, kind, day, "
        "month, year, hour, written_at, program_version) "
        "VALUES (?1, ?2, ?3, '', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    if (!insert)
        return std::move(insert).take_error();
    insert->bind(1, board)
        .bind(2, rows::code_of(SoundState::NotKept))
        .bind(3, static_cast<std::int64_t>(place))
        .bind(4, entry.name)
        .bind(5, std::int64_t{entry.size})
        .bind(6, std::int64_t{entry.kind})
        .bind(7, std::int64_t{entry.day})
        .bind(8, std::int64_t{entry.month})
        .bind(9, std::int64_t{entry.year})
        .bind(10, std::int64_t{entry.hour})
        .bind(11, now)
        .bind(12, version);
    if (auto done = insert->run(); !done)
        return std::move(done).take_error();
    // The new id is marked taken because, inside the same transaction, the query above would find
    // it for a later identical entry.
    taken.insert(db.last_insert_id());
    return db.last_insert_id();
}

// Inserts the Pending record of the write. The kind is always board::SOUND_KIND. The stamp is
// bound as day, month, year and hour, with the year widened by 2000 (a stamp year of 24 is stored
// as 2024). Parameters 13 to 20 come from bind_origin, then 21 to 23 follow.
Result<std::int64_t> insert_sound(Database& db, std::int64_t board, std::int64_t content,
                                  const board::SoundWrite& write, const Origin& origin,
                                  const std::string& now, const std::string& version) {
    auto insert = db.prepare(
        "INSERT INTO sounds (board_id, state, place, sent_name, stored_name, size, kind, day, "
        "month, year, hour, content_id, source_path, source_sha256, range_start, range_end, "
        "fade_in, fade_out, normalize, trim_silence, rewrite_of, written_at, program_version) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
        "?18, ?19, ?20, ?21, ?22, ?23)");
    if (!insert)
        return std::move(insert).take_error();
    Statement& q = *insert;
    q.bind(1, board)
        .bind(2, rows::code_of(SoundState::Pending))
        .bind(3, static_cast<std::int64_t>(write.place))
        .bind(4, write.sent_name)
        .bind(5, write.stored_name)
        .bind(6, std::int64_t{write.listed_size})
        .bind(7, std::int64_t{board::SOUND_KIND})
        .bind(8, std::int64_t{write.stamp[0]})
        .bind(9, std::int64_t{write.stamp[1]})
        .bind(10, std::int64_t{2000 + write.stamp[2]})
        .bind(11, std::int64_t{write.stamp[3]})
        .bind(12, content);
    // Range or source hash values that are absent stay unbound, and SQLite reads unbound
    // parameters as NULL.
    rows::bind_origin(q, origin);
    q.bind_optional(21, origin.rewrite_of).bind(22, now).bind(23, version);
    if (auto done = q.run(); !done)
        return std::move(done).take_error();
    return db.last_insert_id();
}

}  // namespace

Result<std::int64_t> Journal::record_pending(const board::SoundWrite& write, const Origin& origin,
                                             std::optional<std::int64_t> change) {
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    // Boards are told apart by their serial numbers alone: a sound of a
    // board without one could later be taken for another board's.
    if (write.before.serial.empty())
        return fail(NO_SERIAL_TEXT);
    // Packed before the write lock is taken: another process waits only for
    // the rows.
    const PackedPages packed = pack_pages(write.pages);
    // One timestamp serves the board, the resolved records, the new rows and the set, so all of
    // them carry the same time.
    const std::string now = now_text();
    auto recorded = [&]() -> Result<std::int64_t> {
        auto transaction = Transaction::begin(db_);
        if (!transaction)
            return std::move(transaction).take_error();
        auto board = rows::touch_board(db_, write.before.serial, write.before.total_blocks, now);
        if (!board)
            return board;
        // When a change is given, the set takes the reason of that change's aim, and change_reason
        // fails if the id is not an aim of this board. When no change is given, any open change of
        // the board is marked Abandoned.
        SetReason reason = SetReason::Write;
        if (change) {
            auto of_change = rows::change_reason(db_, *board, *change);
            if (!of_change)
                return std::move(of_change).take_error();
            reason = *of_change;
        } else if (auto open = rows::open_change(db_, *board); !open) {
            return std::move(open).take_error();
        } else if (*open) {
            if (auto closed = rows::close_change(db_, **open, ChangeState::Abandoned); !closed)
                return std::move(closed).take_error();
        }
        // The listing the write was decided on is a reading of the board.
        const auto& entries = write.before.sound_entries;
        // The listing is matched and resolved first, exactly as in a reading, so pending records
        // the board already shows are settled before the new set refers to them.
        auto matched = matching::match(db_, *board, entries);
        if (!matched)
            return std::move(matched).take_error();
        if (auto resolved = matching::resolve(db_, *board, *matched, entries, now); !resolved)
            return std::move(resolved).take_error();
        // The new set is not an aim and has no change_state, but it is tied to the change when one
        // is given. Its sounds are the listed ones in listing order, with the new sound appended
        // last.
        rows::NewSet after{*board, reason, false, change, std::nullopt, {}};
        std::set<std::int64_t> taken;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if ((*matched)[i]) {
                after.sounds.push_back((*matched)[i]->id);
                continue;
            }
            // Places are 1-based: the first listed entry gets place 1.
            auto other = not_kept_record(db_, *board, entries[i], i + 1, taken, now,
                                         options_.program_version);
            if (!other)
                return other;
            after.sounds.push_back(*other);
        }
        // The content row must exist before the sound row, which refers to it by id. Identical
        // pages share one content row.
        auto content = rows::store_content(db_, packed);
        if (!content)
            return content;
        auto sound =
            insert_sound(db_, *board, *content, write, origin, now, options_.program_version);
        if (!sound)
            return sound;
        after.sounds.push_back(*sound);
        if (auto added = rows::add_set(db_, after, now); !added)
            return std::move(added).take_error();
        if (auto committed = transaction->commit(); !committed)
            return std::move(committed).take_error();
        // The id returned here is the one a caller later passes to confirm once the board lists
        // the sound.
        return sound;
    }();
    if (!recorded)
        return writing_failed(std::move(recorded).take_error());
    return recorded;
}

// Marks the record Stored with the size the board lists. coalesce keeps the first confirmation
// time when a record is confirmed twice. Not-kept records are excluded by the state test.
Status Journal::confirm(std::int64_t sound, const board::SoundEntry& listed) {
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    auto update = db_.prepare(
        "UPDATE sounds SET state = ?2, size = ?3, confirmed_at = coalesce(confirmed_at, ?4) "
        "WHERE id = ?1 AND state != ?5");
    if (!update)
        return writing_failed(std::move(update).take_error());
    update->bind(1, sound)
        .bind(2, rows::code_of(SoundState::Stored))
        .bind(3, std::int64_t{listed.size})
        .bind(4, now_text())
        .bind(5, rows::code_of(SoundState::NotKept));
    if (auto done = update->run(); !done)
        return writing_failed(std::move(done).take_error());
    // No row changed means the id is absent or belongs to a not-kept record, and both cases are
    // reported as failure. Confirming an already stored record still matches its row and succeeds.
    if (db_.changes() == 0)
        return fail("le son " + std::to_string(sound) + " n'est pas dans le carnet " + path());
    return {};
}

}  // namespace tovexa::journal
