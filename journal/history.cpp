// What the journal knows of each board, without reading any page.

#include "journal/journal.h"
#include "journal/rows.h"

namespace tovexa::journal {
namespace {

// Columns in the order summary_from reads them: serial, total blocks, first and last seen, then
// the count of the board's sound records whose state is not the one bound to ?1. Both callers bind
// NotKept's code there. The text ends in a space so that a WHERE or ORDER BY clause can be
// appended.
constexpr std::string_view BOARD_SELECT =
    "SELECT b.serial, b.total_blocks, b.first_seen, b.last_seen, "
    "(SELECT count(*) FROM sounds s WHERE s.board_id = b.id AND s.state != ?1) "
    "FROM boards b ";

// Reads columns 0 to 4 by position, so the order of BOARD_SELECT and of BoardSummary's fields must
// agree.
BoardSummary summary_from(const Statement& row) {
    return BoardSummary{row.text(0), static_cast<std::uint32_t>(row.integer(1)), row.text(2),
                        row.text(3), static_cast<std::size_t>(row.integer(4))};
}

// Each set of the board, with its sounds in position order. The LEFT JOIN gives one row per member
// sound, or a single row with a null sound for an empty set. For example, set 7 holding sounds 12
// and 15, then set 8 (a format), gives rows (7,12), (7,15), (8,null), which fold into two changes:
// [12,15] and [].
Result<std::vector<SetChange>> changes_of(Database& db, std::int64_t board) {
    auto query = db.prepare(
        "SELECT t.id, t.reason, t.made_at, t.aim, t.change_id, t.change_state, m.sound_id "
        "FROM sets t LEFT JOIN set_sounds m ON m.set_id = t.id "
        "WHERE t.board_id = ?1 ORDER BY t.id, m.position");
    if (!query)
        return std::move(query).take_error();
    query->bind(1, board);
    std::vector<SetChange> changes;
    // Ends only on a failed step or when the rows run out.
    for (;;) {
        auto row = query->step();
        if (!row)
            return std::move(row).take_error();
        if (!*row)
            return changes;
        const std::int64_t id = query->integer(0);
        // Rows of one set come together because of ORDER BY t.id, so a new id starts a new
        // SetChange.
        if (changes.empty() || changes.back().id != id) {
            SetChange change;
            change.id = id;
            change.reason = rows::reason_from(query->integer(1));
            change.made_at = query->text(2);
            change.aim = query->integer(3) != 0;
            // Both change columns are null for a set that is no step of a change, and are then
            // left unset.
            if (!query->is_null(4))
                change.change = query->integer(4);
            if (!query->is_null(5))
                change.change_state = rows::change_state_from(query->integer(5));
            changes.push_back(std::move(change));
        }
        // Null only on the single row of a set without sounds.
        if (!query->is_null(6))
            changes.back().sounds.push_back(query->integer(6));
    }
}

}  // namespace

Result<std::vector<BoardSummary>> Journal::boards() {
    // Inside a lambda so that every failure goes once through reading_failed, which may set a
    // damaged file aside.
    auto found = [&]() -> Result<std::vector<BoardSummary>> {
        auto query = db_.prepare(std::string(BOARD_SELECT) + "ORDER BY b.serial");
        if (!query)
            return std::move(query).take_error();
        query->bind(1, rows::code_of(SoundState::NotKept));
        std::vector<BoardSummary> boards;
        for (;;) {
            auto row = query->step();
            if (!row)
                return std::move(row).take_error();
            if (!*row)
                return boards;
            boards.push_back(summary_from(*query));
        }
    }();
    if (!found)
        return reading_failed(std::move(found).take_error());
    return found;
}

Result<std::optional<BoardHistory>> Journal::history(const std::string& serial) {
    auto found = [&]() -> Result<std::optional<BoardHistory>> {
        // Only the first row is read.
        auto query = db_.prepare(std::string(BOARD_SELECT) + "WHERE b.serial = ?2");
        if (!query)
            return std::move(query).take_error();
        query->bind(1, rows::code_of(SoundState::NotKept)).bind(2, serial);
        auto row = query->step();
        if (!row)
            return std::move(row).take_error();
        // An unknown board gives an empty optional, not an error.
        if (!*row)
            return std::optional<BoardHistory>();
        BoardHistory history;
        history.board = summary_from(*query);
        auto board = rows::board_id(db_, serial);
        if (!board)
            return std::move(board).take_error();
        // Records come back in id order; their pages are not read.
        auto sounds = rows::sounds(db_, "WHERE s.board_id = ?1 ORDER BY s.id",
                                   [&](Statement& q) { q.bind(1, board->value_or(0)); });
        if (!sounds)
            return std::move(sounds).take_error();
        history.sounds = std::move(*sounds);
        auto changes = changes_of(db_, board->value_or(0));
        if (!changes)
            return std::move(changes).take_error();
        history.sets = std::move(*changes);
        return std::optional(std::move(history));
    }();
    if (!found)
        return reading_failed(std::move(found).take_error());
    // The current and last known sets are looked up only for a known board, after the lambda, so
    // reading_failed does not wrap their failures.
    if (*found) {
        auto current = current_set(serial);
        if (!current)
            return std::move(current).take_error();
        auto last_known = last_known_set(serial);
        if (!last_known)
            return std::move(last_known).take_error();
        (*found)->current = std::move(*current);
        (*found)->last_known = std::move(*last_known);
    }
    return found;
}

}  // namespace tovexa::journal
