// A board's sets: formats, the changes that format and write back (their
// aims and their ends), and the sets given back to the caller.

#include "journal/journal.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// The latest set a restore would bring back (journal.h tells which).
Result<std::optional<std::int64_t>> last_known_id(Database& db, std::int64_t board) {
    // An open change wins: rows::open_change is returned as it is both when it failed and when it
    // found one, so only a board with no open change walks its sets.
    auto open = rows::open_change(db, board);
    if (!open || *open)
        return open;
    // Newest first, so the first set that qualifies is the latest one.
    auto query = db.prepare(
        "SELECT id, reason, aim, change_state FROM sets WHERE board_id = ?1 "
        "ORDER BY id DESC");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, board);
    for (;;) {
        auto row = query->step();
        if (!row)
            return std::move(row).take_error();
        // Every set was walked and none qualified: there is nothing to restore, which is an empty
        // answer and not a failure.
        if (!*row)
            return std::optional<std::int64_t>();
        const std::int64_t id = query->integer(0);
        // A change's aim row is judged by its state alone, never by its sounds. An aim still Open
        // or Superseded, or one whose state is NULL, is passed over.
        if (query->integer(2) != 0) {
            // A finished change's aim is what its owner meant, even empty.
            if (!query->is_null(3) && query->integer(3) == rows::code_of(ChangeState::Done))
                return std::optional(id);
            continue;
        }
        // A format set is never the answer, whatever it holds.
        if (query->integer(1) == rows::code_of(SetReason::Format))
            continue;
        // Any other set is loaded whole. A set that rows::set does not find is skipped rather than
        // failing the search.
        auto candidate = rows::set(db, id);
        if (!candidate)
            return std::move(candidate).take_error();
        if (!*candidate)
            continue;
        // Such a set counts only if at least one of its sounds is still kept, so a set with no
        // kept sound, an empty one included, is passed over.
        for (const SoundRecord& sound : (*candidate)->sounds) {
            if (sound.kept())
                return std::optional(id);
        }
    }
}

}  // namespace

Status Journal::record_format(const std::string& serial, std::optional<std::int64_t> change) {
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    const std::string now = now_text();
    // Every step runs in one immediate transaction. An early return drops it and its destructor
    // rolls back, so a failure leaves no board touched and no set added.
    auto recorded = [&]() -> Status {
        auto transaction = Transaction::begin(db_);
        if (!transaction)
            return std::move(transaction).take_error();
        auto board = rows::touch_board(db_, serial, std::nullopt, now);
        if (!board)
            return std::move(board).take_error();
        // Given a change, rows::change_reason must succeed before anything is added. Its error
        // aborts the record.
        if (change) {
            if (auto of_change = rows::change_reason(db_, *board, *change); !of_change)
                return std::move(of_change).take_error();
        }
        // The format set has no aim and no sounds, and is linked to the change when there is one.
        if (auto added =
                rows::add_set(db_, {*board, SetReason::Format, false, change, {}, {}}, now);
            !added)
            return std::move(added).take_error();
        return transaction->commit();
    }();
    if (!recorded)
        return writing_failed(std::move(recorded).take_error());
    return {};
}

Result<std::int64_t> Journal::begin_change(const std::string& serial, SetReason reason,
                                           std::span<const std::int64_t> aim) {
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    // Only remove, restore or copy starts a change. Any other reason fails before the database is
    // touched.
    if (reason != SetReason::Remove && reason != SetReason::Restore && reason != SetReason::Copy)
        return fail(
            std::string("un changement se fait par retrait, restauration ou copie, pas par ") +
            reason_name(reason));
    const std::string now = now_text();
    auto begun = [&]() -> Result<std::int64_t> {
        auto transaction = Transaction::begin(db_);
        if (!transaction)
            return std::move(transaction).take_error();
        // Each aimed sound must exist and still be kept, and the first that is not fails the whole
        // call with its id. An empty aim passes this check.
        for (std::int64_t id : aim) {
            auto sound = rows::sound(db_, id);
            if (!sound)
                return std::move(sound).take_error();
            if (!*sound || !(*sound)->kept())
                return fail("le son " + std::to_string(id) + " n'est pas dans le carnet");
        }
        auto board = rows::touch_board(db_, serial, std::nullopt, now);
        if (!board)
            return board;
        // Any aim of this board still Open is marked Superseded in the same transaction, before
        // the new aim is added as Open.
        auto supersede = db_.prepare(
            "UPDATE sets SET change_state = ?2 WHERE board_id = ?1 AND aim = 1 AND change_state = "
            "?3");
        if (!supersede)
            return std::move(supersede).take_error();
        supersede->bind(1, *board)
            .bind(2, rows::code_of(ChangeState::Superseded))
            .bind(3, rows::code_of(ChangeState::Open));
        if (auto done = supersede->run(); !done)
            return std::move(done).take_error();
        // The aim row: aim flag set, no change id yet, state Open, and the aimed ids in the
        // caller's order.
        rows::NewSet set{*board,
                         reason,
                         true,
                         std::nullopt,
                         ChangeState::Open,
                         std::vector<std::int64_t>(aim.begin(), aim.end())};
        // The new row's id is only known after the insert, so change_id is filled by the update
        // that follows.
        auto id = rows::add_set(db_, set, now);
        if (!id)
            return id;
        // An aim belongs to its own change, as its steps do.
        auto own = db_.prepare("UPDATE sets SET change_id = id WHERE id = ?1");
        if (!own)
            return std::move(own).take_error();
        own->bind(1, *id);
        if (auto done = own->run(); !done)
            return std::move(done).take_error();
        if (auto committed = transaction->commit(); !committed)
            return std::move(committed).take_error();
        return id;
    }();
    if (!begun)
        return writing_failed(std::move(begun).take_error());
    return begun;
}

Status Journal::finish_change(std::int64_t change) {
    if (read_only_)
        return fail(NOT_OPEN_TEXT);
    // Only aim rows are touched, so a step's id or an unknown id updates nothing. The WHERE
    // ignores the current state, so a Superseded or already Done aim is set to Done as well.
    auto update = db_.prepare("UPDATE sets SET change_state = ?2 WHERE id = ?1 AND aim = 1");
    if (!update)
        return writing_failed(std::move(update).take_error());
    update->bind(1, change).bind(2, rows::code_of(ChangeState::Done));
    if (auto done = update->run(); !done)
        return writing_failed(std::move(done).take_error());
    // changes() counts the rows the UPDATE just changed, so zero means no aim row has this id.
    if (db_.changes() == 0)
        return fail("le changement " + std::to_string(change) + " n'est pas dans le carnet");
    return {};
}

Result<std::optional<BoardSet>> Journal::current_set(const std::string& serial) {
    return board_set(serial, [](Database& db, std::int64_t board) {
        // The newest set that is not an aim row, whatever its reason.
        return rows::set_id(db, board, "AND aim = 0 ORDER BY id DESC");
    });
}

Result<std::optional<BoardSet>> Journal::last_known_set(const std::string& serial) {
    return board_set(serial, last_known_id);
}

Result<std::optional<BoardSet>> Journal::open_change(const std::string& serial) {
    return board_set(serial, rows::open_change);
}

// An unknown serial, or a finder that gives no id, yields an empty optional rather than an error.
// Failures of any step are worded by reading_failed.
Result<std::optional<BoardSet>> Journal::board_set(const std::string& serial,
                                                   const SetFinder& find) {
    auto found = [&]() -> Result<std::optional<BoardSet>> {
        auto board = rows::board_id(db_, serial);
        if (!board)
            return std::move(board).take_error();
        if (!*board)
            return std::optional<BoardSet>();
        auto id = find(db_, **board);
        if (!id)
            return std::move(id).take_error();
        // rows::set's own result is returned, and it may itself be empty.
        return *id ? rows::set(db_, **id) : std::optional<BoardSet>();
    }();
    if (!found)
        return reading_failed(std::move(found).take_error());
    return found;
}

}  // namespace tovexa::journal
