/*
 * Holds a board's listing against the journal's records of that board. match pairs each listed
 * entry with at most one record: first the record the latest non-aim set has at the same place,
 * then the newest record with that name that fits. resolve writes what the listing proved, and
 * listed pairs entries with matches, numbering places from 1. Both resolve and listed expect
 * match's result for the same entries, one slot per entry, by index.
 */
#include "journal/matching.h"

#include <algorithm>
#include <set>

#include "journal/rows.h"

namespace tovexa::journal::matching {
namespace {

std::uint32_t whole_blocks(std::uint32_t size) {
    // Any remainder is dropped, so two sizes within the same block give the same count.
    return size / board::BLOCK_BYTES;
}

// The sounds the journal last knew on the board, by place, sounds never
// stored included (a reading may show one after all).
Result<std::vector<std::int64_t>> current_order(Database& db, std::int64_t board) {
    // Takes the set of this board with the highest id among those that are not aims, meaning what
    // the board last held.
    auto latest = rows::set_id(db, board, "AND aim = 0 ORDER BY id DESC");
    if (!latest)
        return std::move(latest).take_error();
    std::vector<std::int64_t> order;
    // With no set yet, the order is empty and the first pass of match finds nothing.
    if (!*latest)
        return order;
    auto query = db.prepare("SELECT sound_id FROM set_sounds WHERE set_id = ?1 ORDER BY position");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, **latest);
    for (;;) {
        auto row = query->step();
        if (!row)
            return std::move(row).take_error();
        if (!*row)
            return order;
        order.push_back(query->integer(0));
    }
}

Result<std::vector<SoundRecord>> candidates(Database& db, std::int64_t board,
                                            const std::string& name) {
    // Records not kept are left out, and the newest id comes first, so match takes the most recent
    // record that fits.
    return rows::sounds(db,
                        "WHERE s.board_id = ?1 AND s.stored_name = ?2 AND s.state != ?3 "
                        "ORDER BY s.id DESC",
                        [&](Statement& q) {
                            q.bind(1, board).bind(2, name).bind(3,
                                                                rows::code_of(SoundState::NotKept));
                        });
}

}  // namespace

bool same_sound(const SoundRecord& record, const board::SoundEntry& entry) {
    // A record not kept never matches; the name, kind and every date field must be equal.
    if (!record.kept() || record.stored_name != entry.name || record.kind != entry.kind ||
        record.day != entry.day || record.month != entry.month || record.year != entry.year ||
        record.hour != entry.hour) {
        return false;
    }
    if (record.state == SoundState::Stored)
        return record.size == entry.size;
    const std::uint32_t foretold = whole_blocks(record.size);
    const std::uint32_t listed = whole_blocks(entry.size);
    // Counts are compared in whole blocks, in either direction without unsigned wrap. For example,
    // 10 blocks foretold against 11 listed matches, but against 12 it does not.
    return (foretold > listed ? foretold - listed : listed - foretold) <= 1;
}

Result<std::vector<std::optional<SoundRecord>>> match(Database& db, std::int64_t board,
                                                      std::span<const board::SoundEntry> entries) {
    std::vector<std::optional<SoundRecord>> matched(entries.size());
    auto order = current_order(db, board);
    if (!order)
        return std::move(order).take_error();
    std::set<std::int64_t> taken;
    // First the sounds where the journal last knew them…
    for (std::size_t i = 0; i < entries.size() && i < order->size(); ++i) {
        auto record = rows::sound(db, (*order)[i]);
        if (!record)
            return std::move(record).take_error();
        // An id whose record no longer exists is skipped.
        if (*record && same_sound(**record, entries[i])) {
            // Marks the record taken, so the second pass cannot give it to another entry.
            taken.insert((*record)->id);
            matched[i] = std::move(*record);
        }
    }
    // …then any other record of the board, the most recent first.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matched[i])
            continue;
        auto found = candidates(db, board, entries[i].name);
        if (!found)
            return std::move(found).take_error();
        // The first fitting record not yet taken wins.
        for (SoundRecord& record : *found) {
            if (!taken.contains(record.id) && same_sound(record, entries[i])) {
                taken.insert(record.id);
                matched[i] = std::move(record);
                break;
            }
        }
    }
    return matched;
}

Status resolve(Database& db, std::int64_t board,
               const std::vector<std::optional<SoundRecord>>& matched,
               std::span<const board::SoundEntry> entries, const std::string& now) {
    // coalesce keeps the time of the first listing that showed the sound.
    auto stored = db.prepare(
        "UPDATE sounds SET state = ?2, size = ?3, confirmed_at = coalesce(confirmed_at, ?4) "
        "WHERE id = ?1");
    if (!stored)
        return std::move(stored).take_error();
    std::vector<std::int64_t> shown;
    for (std::size_t i = 0; i < matched.size(); ++i) {
        if (!matched[i])
            continue;
        shown.push_back(matched[i]->id);
        // A record already Stored is counted as shown, but its size and confirmation time stay as
        // they are. A matched NeverStored record becomes Stored.
        if (matched[i]->state == SoundState::Stored)
            continue;
        // The statement is reset before being bound again for the next record.
        stored->reset();
        stored->bind(1, matched[i]->id)
            .bind(2, rows::code_of(SoundState::Stored))
            .bind(3, std::int64_t{entries[i].size})
            .bind(4, now);
        if (auto done = stored->run(); !done)
            return done;
    }
    // Pending records of this board that the listing did not show are gathered first and only
    // updated once the query has finished.
    auto pending = db.prepare("SELECT id FROM sounds WHERE board_id = ?1 AND state = ?2");
    if (!pending)
        return std::move(pending).take_error();
    pending->bind(1, board).bind(2, rows::code_of(SoundState::Pending));
    std::vector<std::int64_t> unseen;
    for (;;) {
        auto row = pending->step();
        if (!row)
            return std::move(row).take_error();
        if (!*row)
            break;
        const std::int64_t id = pending->integer(0);
        if (std::find(shown.begin(), shown.end(), id) == shown.end())
            unseen.push_back(id);
    }
    auto never = db.prepare("UPDATE sounds SET state = ?2 WHERE id = ?1");
    if (!never)
        return std::move(never).take_error();
    for (std::int64_t id : unseen) {
        never->reset();
        // Only Pending records become NeverStored; records in other states that are absent from
        // the listing keep their state.
        never->bind(1, id).bind(2, rows::code_of(SoundState::NeverStored));
        if (auto done = never->run(); !done)
            return done;
    }
    return {};
}

std::vector<ListedSound> listed(std::span<const board::SoundEntry> entries,
                                std::vector<std::optional<SoundRecord>> matched) {
    std::vector<ListedSound> sounds;
    // Places are numbered from 1, following the listing's order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        sounds.push_back(ListedSound{i + 1, entries[i], std::move(matched[i])});
    return sounds;
}

}  // namespace tovexa::journal::matching
