#pragma once
// What a remove, a restore or a copy will do to one board, decided from a
// reading of it and the journal before anything is erased: the sounds the
// board is to hold (the change's aim, records of the journal, in order),
// their pages read back intact, whether the board is formatted first, and
// how long it will take. The owner confirms on it; run_change
// (run_change.h) carries it out. Every refusal happens here, while the
// board is still as it was.
//
// A plan is a plain value: it may be made on one thread and run on another,
// each with its own Journal.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_pages.h"
#include "board/board_info.h"
#include "common/result.h"
#include "journal/journal.h"

namespace tovexa::app {

struct ChangePlan {
    journal::SetReason reason = journal::SetReason::Restore;  // Remove, Restore or Copy
    // The reading the plan was made on: run_change refuses a board that no
    // longer lists the same sounds.
    board::BoardInfo board;
    // The board whose set is written: this one's, or another's for a copy.
    std::string from_serial;
    // The sounds the board is to hold, in its order; each a kept record.
    std::vector<journal::SoundRecord> aim;
    // The pages of aim[written_from()…], read back intact, in the same order.
    std::vector<std::vector<audio::SoundPage>> pages;
    // The first aim sounds the board already holds as they are (a restore
    // cut short after some of them were written back): not written again.
    std::size_t already_there = 0;
    // The board holds something else: it is formatted first, which the
    // owner must confirm.
    bool formats = false;
    // Remove: the place (from 1) of the sound taken off, and its name.
    std::optional<std::size_t> removed;
    std::string removed_name;
    // Restore, copy: sounds of the set the journal does not keep, by name as
    // listed, which cannot be written back and are left out.
    std::vector<std::string> left_out;
    // The format, the sounds' line time and the readings.
    std::chrono::milliseconds duration{0};

    // The records written, in order.
    std::span<const journal::SoundRecord> to_write() const {
        return std::span(aim).subspan(already_there);
    }
    // The board already holds the aim and nothing else.
    bool nothing_to_do() const { return !formats && already_there == aim.size(); }
};

// Sound `place` (from 1, as `info` numbers them) taken off: the board
// formatted, the others written back in their order. Refused when another
// sound of the board is not kept in the journal (« le son 3 « klaxon.wav »
// n'est pas dans le carnet : il serait perdu »), or its pages cannot be read
// back intact. `board` is a reading the journal has noted (note_reading).
Result<ChangePlan> plan_remove(journal::Journal& journal, const board::BoardInfo& board,
                               std::size_t place);

// The board's last known set written back, or that of board `from` (a copy
// when it is another board). Refused when the journal knows no sound of that
// board, or the set does not fit the board's memory.
Result<ChangePlan> plan_restore(journal::Journal& journal, const board::BoardInfo& board,
                                const std::optional<std::string>& from = std::nullopt);

// The window's « Copier ces sons sur… »: board `from`'s last known set onto
// this one; plan_restore with `from`, a copy whatever the board.
Result<ChangePlan> plan_copy(journal::Journal& journal, const board::BoardInfo& board,
                             const std::string& from);

// A set read from an exported file (journal::read_set_file), taken into the
// journal first so that the change can aim at it: a restore when the file
// holds this board's set, a copy otherwise.
Result<ChangePlan> plan_from_file(journal::Journal& journal, const board::BoardInfo& board,
                                  const journal::ExportedSet& set);

// What the owner confirms, one line: "Retrait du son 2 « b.wav » : le
// bruiteur sera formaté, puis 2 sons réécrits (« a.wav », « c.wav ») —
// environ 14 s." Names are escaped (with_controls_escaped).
std::string plan_summary(const ChangePlan& plan);

// « le son 2 « b.wav » » as texts name a sound of a board, escaped.
std::string sound_named(std::size_t place, const std::string& name);

}  // namespace tovexa::app
