/*
 * Maps the journal's enums to the integer codes stored in its tables, turns rows into records, and
 * provides the small reads and writes that the journal operations combine. A code is the position
 * of a value in one of the three constant arrays, so the order of each array is the stored format.
 * All sound records are read through sounds(): each caller appends a clause and a binder to
 * SOUND_SELECT, and sound_from reads columns by the positions that select lists. None of these
 * functions begins or commits a transaction; each runs within whatever transaction its caller
 * holds.
 */
#include "journal/rows.h"

#include <algorithm>

namespace tovexa::journal::rows {
namespace {

// The array order is the stored code: reordering or inserting values would change the meaning of
// existing files.
constexpr SoundState SOUND_STATES[] = {SoundState::Pending, SoundState::Stored,
                                       SoundState::NeverStored, SoundState::NotKept};
constexpr SetReason SET_REASONS[] = {SetReason::Write, SetReason::Format, SetReason::Remove,
                                     SetReason::Restore, SetReason::Copy};
constexpr ChangeState CHANGE_STATES[] = {ChangeState::Open, ChangeState::Done,
                                         ChangeState::Superseded, ChangeState::Abandoned};

// A code out of range (a file edited by hand) reads as the first value
// rather than as undefined behaviour.
template <typename T, std::size_t N>
T from_code(const T (&values)[N], std::int64_t code) {
    // An out-of-range code reads as the first value. For example, code 7 against the five set
    // reasons reads as Write, and a negative code does the same.
    return code >= 0 && static_cast<std::size_t>(code) < N ? values[code] : values[0];
}

template <typename T, std::size_t N>
int to_code(const T (&values)[N], T value) {
    // The index of the value in the array is its code; for example, Restore is 3.
    return static_cast<int>(std::find(values, values + N, value) - values);
}

// Only a blob of exactly a SHA-256's length becomes a hash. Any other length gives no hash, never
// a truncated or padded one.
std::optional<Sha256> hash_at(const Statement& row, int column) {
    const std::vector<std::uint8_t> bytes = row.blob(column);
    if (bytes.size() != Sha256{}.size())
        return std::nullopt;
    Sha256 hash{};
    std::copy(bytes.begin(), bytes.end(), hash.begin());
    return hash;
}

std::optional<std::int64_t> optional_at(const Statement& row, int column) {
    return row.is_null(column) ? std::nullopt : std::optional(row.integer(column));
}

// Column indices follow SOUND_SELECT one for one, so changing that select means renumbering every
// read here. Page count and pages hash come through the LEFT JOIN on contents.
SoundRecord sound_from(const Statement& row) {
    SoundRecord r;
    r.id = row.integer(0);
    r.serial = row.text(1);
    r.state = from_code(SOUND_STATES, row.integer(2));
    r.place = static_cast<std::size_t>(row.integer(3));
    r.sent_name = row.text(4);
    r.stored_name = row.text(5);
    r.size = static_cast<std::uint32_t>(row.integer(6));
    r.kind = static_cast<std::uint8_t>(row.integer(7));
    r.day = static_cast<std::uint8_t>(row.integer(8));
    r.month = static_cast<std::uint8_t>(row.integer(9));
    // The year is stored in full (for example 2024), so it fits the 16-bit field.
    r.year = static_cast<std::uint16_t>(row.integer(10));
    r.hour = static_cast<std::uint8_t>(row.integer(11));
    r.page_count = static_cast<std::size_t>(row.integer(12));
    r.pages_sha256 = hash_at(row, 13);
    r.origin.source_path = row.text(14);
    r.origin.source_sha256 = hash_at(row, 15);
    // The end of the range is read only when a start exists, so a row with an end but no start
    // yields no range at all.
    if (auto start = optional_at(row, 16)) {
        r.origin.range = audio::SampleRange{static_cast<std::size_t>(*start), std::nullopt};
        if (auto end = optional_at(row, 17))
            r.origin.range->end = static_cast<std::size_t>(*end);
    }
    r.origin.fades = {static_cast<std::size_t>(row.integer(18)),
                      static_cast<std::size_t>(row.integer(19))};
    r.origin.normalize = row.integer(20) != 0;
    r.origin.trim_silence = row.integer(21) != 0;
    r.origin.rewrite_of = optional_at(row, 22);
    r.written_at = row.text(23);
    r.confirmed_at = row.text(24);
    r.program_version = row.text(25);
    return r;
}

}  // namespace

int code_of(SoundState state) {
    return to_code(SOUND_STATES, state);
}
int code_of(SetReason reason) {
    return to_code(SET_REASONS, reason);
}
int code_of(ChangeState state) {
    return to_code(CHANGE_STATES, state);
}

SetReason reason_from(std::int64_t code) {
    return from_code(SET_REASONS, code);
}
ChangeState change_state_from(std::int64_t code) {
    return from_code(CHANGE_STATES, code);
}

void bind_origin(Statement& insert, const Origin& origin) {
    insert.bind(13, origin.source_path);
    // Each optional value is bound only when present, leaving its parameter unbound and therefore
    // NULL in SQLite.
    if (origin.source_sha256)
        insert.bind_blob(14, *origin.source_sha256);
    if (origin.range) {
        insert.bind(15, static_cast<std::int64_t>(origin.range->start));
        insert.bind_optional(16, origin.range->end);
    }
    insert.bind(17, static_cast<std::int64_t>(origin.fades.in))
        .bind(18, static_cast<std::int64_t>(origin.fades.out))
        .bind(19, origin.normalize ? 1 : 0)
        .bind(20, origin.trim_silence ? 1 : 0);
}

// Steps through the rows until none remain. A failing step returns its error and discards the rows
// already read. An empty binder binds nothing.
Result<std::vector<SoundRecord>> sounds(Database& db, std::string_view clause, const Binder& bind) {
    auto query = db.prepare(std::string(SOUND_SELECT) + std::string(clause));
    if (!query)
        return std::move(query).take_error();
    if (bind)
        bind(*query);
    std::vector<SoundRecord> found;
    for (;;) {
        auto row = query->step();
        if (!row)
            return std::move(row).take_error();
        if (!*row)
            return found;
        found.push_back(sound_from(*query));
    }
}

Result<std::optional<SoundRecord>> sound(Database& db, std::int64_t id) {
    // The id is the primary key, so at most one record is found.
    auto found = sounds(db, "WHERE s.id = ?1", [id](Statement& q) { q.bind(1, id); });
    if (!found)
        return std::move(found).take_error();
    if (found->empty())
        return std::optional<SoundRecord>();
    return std::optional(std::move(found->front()));
}

// The pages stored once per content. A copy that differs from the one just
// packed (damaged, or packed by another zlib) is replaced by it: both hold
// the same pages, and this one is known good.
Result<std::int64_t> store_content(Database& db, const PackedPages& packed) {
    // The WHERE on the update skips rows whose pages and count are already equal, so storing
    // identical content writes nothing. IS NOT compares with NULL without yielding NULL.
    auto insert = db.prepare(
        "INSERT INTO contents (sha256, page_count, pages) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (sha256) DO UPDATE SET pages = excluded.pages, "
        "page_count = excluded.page_count "
        "WHERE pages IS NOT excluded.pages OR page_count IS NOT excluded.page_count");
    if (!insert)
        return std::move(insert).take_error();
    insert->bind_blob(1, packed.sha256)
        .bind(2, static_cast<std::int64_t>(packed.page_count))
        .bind_blob(3, packed.compressed);
    if (auto done = insert->run(); !done)
        return std::move(done).take_error();
    // The id is read back by hash rather than taken from last_insert_id. When the row already
    // existed, whether updated or untouched, last_insert_id would not name it.
    auto query = db.prepare("SELECT id FROM contents WHERE sha256 = ?1");
    if (!query)
        return std::move(query).take_error();
    query->bind_blob(1, packed.sha256);
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    // The upsert above guarantees a row with this hash, so the step is taken to have found one.
    return query->integer(0);
}

Result<std::optional<std::int64_t>> board_id(Database& db, const std::string& serial) {
    auto query = db.prepare("SELECT id FROM boards WHERE serial = ?1");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, serial);
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    return *row ? std::optional(query->integer(0)) : std::nullopt;
}

// A new board with no known memory gets 0 total_blocks, while an existing board keeps its previous
// count when none is given. first_seen is written only on insert, and last_seen on every call.
Result<std::int64_t> touch_board(Database& db, const std::string& serial,
                                 std::optional<std::uint32_t> total_blocks,
                                 const std::string& now) {
    auto upsert = db.prepare(
        "INSERT INTO boards (serial, total_blocks, first_seen, last_seen) "
        "VALUES (?1, coalesce(?2, 0), ?3, ?3) "
        "ON CONFLICT (serial) DO UPDATE SET last_seen = ?3, "
        "total_blocks = coalesce(?2, total_blocks)");
    if (!upsert)
        return std::move(upsert).take_error();
    upsert->bind(1, serial).bind_optional(2, total_blocks).bind(3, now);
    if (auto done = upsert->run(); !done)
        return std::move(done).take_error();
    auto id = board_id(db, serial);
    if (!id)
        return std::move(id).take_error();
    // The value 0 would come back only if the row could not be read after the upsert.
    return id->value_or(0);
}

// Writes the set row, then one member per sound with positions numbered from 1 in the order of
// set.sounds. change_state is left NULL when absent.
Result<std::int64_t> add_set(Database& db, const NewSet& set, const std::string& now) {
    auto insert = db.prepare(
        "INSERT INTO sets (board_id, reason, made_at, aim, change_id, change_state) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!insert)
        return std::move(insert).take_error();
    insert->bind(1, set.board).bind(2, code_of(set.reason)).bind(3, now).bind(4, set.aim ? 1 : 0);
    insert->bind_optional(5, set.change);
    if (set.change_state)
        insert->bind(6, code_of(*set.change_state));
    if (auto done = insert->run(); !done)
        return std::move(done).take_error();
    const std::int64_t id = db.last_insert_id();
    auto member =
        db.prepare("INSERT INTO set_sounds (set_id, position, sound_id) VALUES (?1, ?2, ?3)");
    if (!member)
        return std::move(member).take_error();
    for (std::size_t i = 0; i < set.sounds.size(); ++i) {
        // The statement is reset before each member so it can run again with the new bindings.
        member->reset();
        member->bind(1, id).bind(2, static_cast<std::int64_t>(i + 1)).bind(3, set.sounds[i]);
        if (auto done = member->run(); !done)
            return std::move(done).take_error();
    }
    return id;
}

Result<std::optional<BoardSet>> set(Database& db, std::int64_t id) {
    auto query = db.prepare(
        "SELECT b.serial, t.reason, t.made_at, t.aim, t.change_id, t.change_state "
        "FROM sets t JOIN boards b ON b.id = t.board_id WHERE t.id = ?1");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, id);
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    if (!*row)
        return std::optional<BoardSet>();
    BoardSet found;
    found.id = id;
    found.serial = query->text(0);
    found.reason = from_code(SET_REASONS, query->integer(1));
    found.made_at = query->text(2);
    found.aim = query->integer(3) != 0;
    found.change = optional_at(*query, 4);
    if (auto state = optional_at(*query, 5))
        found.change_state = from_code(CHANGE_STATES, *state);
    // Members come back in board order. Never-stored records are dropped, so a set can return
    // fewer sounds than it has members.
    auto members =
        sounds(db,
               "JOIN set_sounds m ON m.sound_id = s.id WHERE m.set_id = ?1 "
               "AND s.state != ?2 ORDER BY m.position",
               [id](Statement& q) { q.bind(1, id).bind(2, code_of(SoundState::NeverStored)); });
    if (!members)
        return std::move(members).take_error();
    found.sounds = std::move(*members);
    return std::optional(std::move(found));
}

Result<std::optional<std::int64_t>> set_id(Database& db, std::int64_t board,
                                           std::string_view clause) {
    // The clause is pasted into the SQL text as given, so it must hold only conditions and an
    // order, never caller input. LIMIT 1 keeps the first row in that order.
    auto query =
        db.prepare("SELECT id FROM sets WHERE board_id = ?1 " + std::string(clause) + " LIMIT 1");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, board);
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    return *row ? std::optional(query->integer(0)) : std::nullopt;
}

Result<SetReason> change_reason(Database& db, std::int64_t board, std::int64_t change) {
    // Only an aim row of this same board counts as a change.
    auto query = db.prepare("SELECT reason FROM sets WHERE id = ?1 AND board_id = ?2 AND aim = 1");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, change).bind(2, board);
    auto row = query->step();
    if (!row)
        return std::move(row).take_error();
    if (!*row) {
        return fail("le changement " + std::to_string(change) +
                    " n'est pas dans le carnet pour ce bruiteur");
    }
    return from_code(SET_REASONS, query->integer(0));
}

Result<std::optional<std::int64_t>> open_change(Database& db, std::int64_t board) {
    // Picks the newest open aim of the board. The Open code is written into the SQL text as a
    // number.
    return set_id(db, board,
                  "AND aim = 1 AND change_state = " + std::to_string(code_of(ChangeState::Open)) +
                      " ORDER BY id DESC");
}

Status close_change(Database& db, std::int64_t change, ChangeState state) {
    // Only aim rows are updated. An id that is not an aim changes nothing and still succeeds,
    // since the count of changed rows is not checked.
    auto update = db.prepare("UPDATE sets SET change_state = ?2 WHERE id = ?1 AND aim = 1");
    if (!update)
        return std::move(update).take_error();
    update->bind(1, change).bind(2, code_of(state));
    return update->run();
}

}  // namespace tovexa::journal::rows
