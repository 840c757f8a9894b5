// A board's listing held against the journal at each reading: pending
// records resolved, a change whose aim the board now holds finished.

#include "journal/journal.h"
#include "journal/matching.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// Pairs every listed entry with an empty record, one slot per entry, so listed() reports each
// sound as unknown to the journal without any database access.
std::vector<ListedSound> none_kept(const board::BoardInfo& info) {
    return matching::listed(info.sound_entries,
                            std::vector<std::optional<SoundRecord>>(info.sound_entries.size()));
}

// The board holds its open change's aim: the same pages under the same
// names, in the same order.
Result<bool> aim_reached(Database& db, std::int64_t change,
                         const std::vector<std::optional<SoundRecord>>& matched) {
    // The aim's sounds come from rows::set, which leaves out never-stored records. They are
    // compared position by position with the matched listing. For example, an aim of three sounds
    // against a listing of two gives false before any comparison.
    auto aim = rows::set(db, change);
    if (!aim)
        return std::move(aim).take_error();
    if (!*aim || (*aim)->sounds.size() != matched.size())
        return false;
    for (std::size_t i = 0; i < matched.size(); ++i) {
        const SoundRecord& wanted = (*aim)->sounds[i];
        // An entry with no record, a different pages hash or a different stored name at any
        // position means the board does not hold the aim.
        if (!matched[i] || matched[i]->pages_sha256 != wanted.pages_sha256 ||
            matched[i]->stored_name != wanted.stored_name) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::vector<ListedSound>> Journal::note_reading(const board::BoardInfo& info) {
    // Read-only: the listing is matched against the journal, but nothing is written.
    if (read_only_)
        return match_listing(info);
    auto known = rows::board_id(db_, info.serial);
    if (!known)
        return reading_failed(std::move(known).take_error());
    // A board the journal has never seen gets no row from a reading. Its entries come back without
    // records.
    if (!*known)
        return none_kept(info);
    const std::string now = now_text();
    // Every write of the reading happens inside this one transaction. Any error returned before
    // the commit is reported through writing_failed.
    auto noted = [&]() -> Result<std::vector<std::optional<SoundRecord>>> {
        auto transaction = Transaction::begin(db_);
        if (!transaction)
            return std::move(transaction).take_error();
        auto board = rows::touch_board(db_, info.serial, info.total_blocks, now);
        if (!board)
            return std::move(board).take_error();
        auto matched = matching::match(db_, *board, info.sound_entries);
        if (!matched)
            return matched;
        if (auto resolved = matching::resolve(db_, *board, *matched, info.sound_entries, now);
            !resolved)
            return std::move(resolved).take_error();
        // The in-memory records are brought to what the board now shows: Stored, with the listed
        // size, and with confirmed_at set only if it was empty. Both the aim comparison and the
        // returned listing see them this way.
        for (std::size_t i = 0; i < matched->size(); ++i) {
            if (auto& record = (*matched)[i]; record && record->state != SoundState::Stored) {
                record->state = SoundState::Stored;
                record->size = info.sound_entries[i].size;
                if (record->confirmed_at.empty())
                    record->confirmed_at = now;
            }
        }
        auto open = rows::open_change(db_, *board);
        if (!open)
            return std::move(open).take_error();
        // An open change is closed as Done only when the board holds its aim exactly. An aim not
        // yet reached stays open for a later reading.
        if (*open) {
            auto reached = aim_reached(db_, **open, *matched);
            if (!reached)
                return std::move(reached).take_error();
            if (*reached) {
                if (auto closed = rows::close_change(db_, **open, ChangeState::Done); !closed)
                    return std::move(closed).take_error();
            }
        }
        if (auto committed = transaction->commit(); !committed)
            return std::move(committed).take_error();
        return matched;
    }();
    if (!noted)
        return writing_failed(std::move(noted).take_error());
    return matching::listed(info.sound_entries, std::move(*noted));
}

Result<std::vector<ListedSound>> Journal::match_listing(const board::BoardInfo& info) {
    auto known = rows::board_id(db_, info.serial);
    if (!known)
        return reading_failed(std::move(known).take_error());
    if (!*known)
        return none_kept(info);
    auto matched = matching::match(db_, **known, info.sound_entries);
    if (!matched)
        return reading_failed(std::move(matched).take_error());
    return matching::listed(info.sound_entries, std::move(*matched));
}

}  // namespace tovexa::journal
