#pragma once
// Reading and adding the journal's rows, shared by its operations; for the
// journal's own files, not for its callers. Every function runs inside the
// caller's transaction, if any.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "journal/database.h"
#include "journal/journal_types.h"
#include "journal/packed_pages.h"

namespace tovexa::journal::rows {

int code_of(SoundState state);
int code_of(SetReason reason);
int code_of(ChangeState state);
// A code out of range (a file edited by hand) reads as the first value.
SetReason reason_from(std::int64_t code);
ChangeState change_state_from(std::int64_t code);

// A sound record's columns, joined with its board and its content (never
// the pages themselves); a clause (WHERE …, ORDER BY …) follows.
inline constexpr std::string_view SOUND_SELECT =
    "SELECT s.id, b.serial, s.state, s.place, s.sent_name, s.stored_name, s.size, s.kind, "
    "s.day, s.month, s.year, s.hour, c.page_count, c.sha256, s.source_path, s.source_sha256, "
    "s.range_start, s.range_end, s.fade_in, s.fade_out, s.normalize, s.trim_silence, "
    "s.rewrite_of, s.written_at, s.confirmed_at, s.program_version "
    "FROM sounds s JOIN boards b ON b.id = s.board_id LEFT JOIN contents c ON c.id = s.content_id ";

using Binder = std::function<void(Statement&)>;

// Binds where a sound came from to the parameters 13 to 20 of an insert into
// `sounds` (source_path … trim_silence), as every such insert numbers them.
void bind_origin(Statement& insert, const Origin& origin);

Result<std::vector<SoundRecord>> sounds(Database& db, std::string_view clause, const Binder& bind);
Result<std::optional<SoundRecord>> sound(Database& db, std::int64_t id);

// The content's id; stored when new. A stored copy that differs from
// `packed` (damaged, or packed by another zlib) is replaced by it.
Result<std::int64_t> store_content(Database& db, const PackedPages& packed);

Result<std::optional<std::int64_t>> board_id(Database& db, const std::string& serial);
// The board's row, made when missing; its memory noted when known.
Result<std::int64_t> touch_board(Database& db, const std::string& serial,
                                 std::optional<std::uint32_t> total_blocks, const std::string& now);

struct NewSet {
    std::int64_t board = 0;
    SetReason reason = SetReason::Write;
    bool aim = false;
    std::optional<std::int64_t> change;
    std::optional<ChangeState> change_state;
    std::vector<std::int64_t> sounds;
};
Result<std::int64_t> add_set(Database& db, const NewSet& set, const std::string& now);

// The set with its sounds, those never stored left out.
Result<std::optional<BoardSet>> set(Database& db, std::int64_t id);
// The id of the first set of the board that `clause` (on table sets,
// "AND …" conditions, then "ORDER BY …") picks.
Result<std::optional<std::int64_t>> set_id(Database& db, std::int64_t board,
                                           std::string_view clause);

// The reason of `change`, an aim of `board`'s. Failure: "le changement {id}
// n'est pas dans le carnet pour ce bruiteur".
Result<SetReason> change_reason(Database& db, std::int64_t board, std::int64_t change);

// The board's open change (the id of its aim), if any.
Result<std::optional<std::int64_t>> open_change(Database& db, std::int64_t board);
Status close_change(Database& db, std::int64_t change, ChangeState state);

}  // namespace tovexa::journal::rows
