// Planning a change against a reading of the board and the journal: every
// refusal before anything is erased.

#include <algorithm>

#include "app/journal_ops/change_plan.h"
#include "app/journal_ops/change_time.h"
#include "board/board_display.h"
#include "board/sound_fit.h"
#include "common/utf8.h"

namespace tovexa::app {
namespace {

// Every sound name shown to the owner passes through here, so control characters in a name are
// escaped before they reach a message.
std::string quoted(const std::string& name) {
    return "« " + with_controls_escaped(name) + " »";
}

// The journal's record of listed sound `listed` is aim sound `wanted`: the
// same pages under the same name.
bool holds(const journal::ListedSound& listed, const journal::SoundRecord& wanted) {
    // A listed sound with no journal record never matches, so an unknown sound on the board always
    // counts as something else.
    return listed.record && listed.record->pages_sha256 == wanted.pages_sha256 &&
           listed.record->stored_name == wanted.stored_name;
}

// What the board lacks of the aim: nothing to format when it holds the
// aim's first sounds and nothing else, as a restore cut short leaves it.
void place_on_board(ChangePlan& plan, const std::vector<journal::ListedSound>& listed) {
    // Counts how many leading listed sounds are the aim's first sounds, in place. Listing [a, b]
    // with aim [a, b, c] gives held 2, so there is no format and only c is written. Listing [a, x]
    // gives held 1 with a listed sound left over, so the board is formatted and already_there is
    // 0, because the erase takes a as well. An empty listing gives no format and everything is
    // written.
    std::size_t held = 0;
    while (held < listed.size() && held < plan.aim.size() && holds(listed[held], plan.aim[held]))
        ++held;
    // Any listed sound past the matching prefix forces a format. In a remove, the aim is the
    // listing minus one sound, so a listed removed sound leaves one over and the board is
    // formatted.
    plan.formats = held < listed.size();
    plan.already_there = plan.formats ? 0 : held;
}

// The three-sound limit and the free memory, sound after sound, as each
// write will check them.
Status check_fit(const ChangePlan& plan) {
    // The board's sound limit is checked against the whole aim, not only the sounds still to
    // write.
    if (plan.aim.size() > board::MAX_SOUNDS)
        return fail("l'ensemble de " + with_controls_escaped(plan.from_serial) + " tient " +
                    std::to_string(plan.aim.size()) + " sons : " + board::SOUND_LIMIT_TEXT);
    // After a format the whole memory is free; otherwise only what the board reports free, since
    // the sounds already there stay.
    const std::uint32_t free =
        plan.formats ? plan.board.total_blocks : board::free_blocks(plan.board);
    std::uint64_t needed = 0;
    for (const journal::SoundRecord& sound : plan.to_write())
        needed += board::sound_blocks(sound.page_count);
    if (needed <= free)
        return {};
    const std::string whose = plan.reason == journal::SetReason::Remove
                                  ? std::string("les sons à réécrire")
                                  : "les sons de " + with_controls_escaped(plan.from_serial);
    return fail(whose + " ne tiennent pas dans la mémoire de ce bruiteur : " +
                board::seconds_text(board::blocks_seconds(
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, UINT32_MAX)))) +
                " s pour " + board::seconds_text(board::blocks_seconds(free)) + " s");
}

// The listing held against the journal, then what to write, whether it
// fits, its pages read back intact, and the time it takes.
Result<ChangePlan> complete(journal::Journal& journal, ChangePlan plan) {
    // The order matters here. place_on_board sets formats and already_there, check_fit depends on
    // both, and to_write decides which pages are read.
    auto listed = journal.match_listing(plan.board);
    if (!listed)
        return std::move(listed).take_error();
    place_on_board(plan, *listed);
    if (auto fits = check_fit(plan); !fits)
        return std::move(fits).take_error();
    std::vector<std::size_t> page_counts;
    // Pages are read only for the sounds to write, in to_write order, which keeps plan.pages index
    // for index with to_write(), as run_change requires. A sound whose pages cannot be read
    // refuses the whole plan.
    for (const journal::SoundRecord& sound : plan.to_write()) {
        auto pages = journal.pages(sound.id);
        if (!pages)
            return std::move(pages).take_error();
        page_counts.push_back(pages->size());
        plan.pages.push_back(std::move(*pages));
    }
    // change_time receives one page count per sound written, in order.
    plan.duration = change_time(plan.formats, page_counts);
    return plan;
}

Status check_serial(const board::BoardInfo& board) {
    // Sets are looked up by serial, so a board reporting none is refused before the journal is
    // asked.
    if (board.serial.empty())
        return fail(journal::NO_SERIAL_TEXT);
    return {};
}

// `set` onto the board: its kept sounds, in order.
Result<ChangePlan> plan_set(journal::Journal& journal, const board::BoardInfo& board,
                            const journal::BoardSet& set, journal::SetReason reason) {
    ChangePlan plan;
    plan.reason = reason;
    plan.board = board;
    plan.from_serial = set.serial;
    // Kept sounds go to the aim in the set's order; the others are listed by stored name, left out
    // and reported in the summary.
    for (const journal::SoundRecord& sound : set.sounds) {
        if (sound.kept())
            plan.aim.push_back(sound);
        else
            plan.left_out.push_back(sound.stored_name);
    }
    // An empty aim is refused with one of two texts: the set has no sounds at all, or it has
    // sounds but none is kept.
    if (plan.aim.empty()) {
        return fail(set.sounds.empty() ? "le carnet ne garde aucun son à écrire pour " +
                                             with_controls_escaped(set.serial)
                                       : "aucun son de " + with_controls_escaped(set.serial) +
                                             " n'est dans le carnet : rien ne peut être écrit");
    }
    return complete(journal, std::move(plan));
}

// A board the journal keeps no set of: the boards it knows, to copy from.
std::string no_set_text(journal::Journal& journal, const std::string& serial) {
    std::string text = "le carnet ne tient aucun son du bruiteur " + with_controls_escaped(serial);
    // If the journal cannot list its boards, the base text is returned and that error is dropped.
    auto boards = journal.boards();
    if (!boards)
        return text;
    std::string others;
    for (const journal::BoardSummary& other : *boards) {
        // The board itself and boards with no sound written are not suggested as sources.
        if (other.serial != serial && other.sounds_written > 0)
            others += (others.empty() ? "" : ", ") + with_controls_escaped(other.serial);
    }
    if (!others.empty())
        text += " ; il en tient d'autres bruiteurs (" + others + "), à copier avec --from";
    return text;
}

}  // namespace

std::string sound_named(std::size_t place, const std::string& name) {
    return "le son " + std::to_string(place) + " " + quoted(name);
}

Result<ChangePlan> plan_remove(journal::Journal& journal, const board::BoardInfo& board,
                               std::size_t place) {
    if (auto serial = check_serial(board); !serial)
        return std::move(serial).take_error();
    const auto& entries = board.sound_entries;
    if (entries.empty())
        return fail("le bruiteur ne tient aucun son");
    // place counts from 1: with 3 sounds, 0 and 4 are refused, and the message gives the actual
    // count.
    if (place < 1 || place > entries.size())
        return fail("le bruiteur n'a pas de son " + std::to_string(place) + " : il en tient " +
                    std::to_string(entries.size()));
    auto listed = journal.match_listing(board);
    if (!listed)
        return std::move(listed).take_error();
    ChangePlan plan;
    plan.reason = journal::SetReason::Remove;
    plan.board = board;
    plan.from_serial = board.serial;
    plan.removed = place;
    plan.removed_name = entries[place - 1].name;
    // Walks the listing held against the journal, skipping the removed place. Any other sound
    // without a kept record refuses the removal, since the format would lose it.
    for (const journal::ListedSound& sound : *listed) {
        if (sound.place == place)
            continue;
        if (!sound.kept())
            return fail(sound_named(sound.place, sound.entry.name) +
                        " n'est pas dans le carnet : il serait perdu");
        plan.aim.push_back(*sound.record);
    }
    return complete(journal, std::move(plan));
}

Result<ChangePlan> plan_restore(journal::Journal& journal, const board::BoardInfo& board,
                                const std::optional<std::string>& from) {
    if (auto serial = check_serial(board); !serial)
        return std::move(serial).take_error();
    // With no `from`, the board's own serial is the source, which makes this a restore rather than
    // a copy.
    const std::string source = from.value_or(board.serial);
    auto set = journal.last_known_set(source);
    if (!set)
        return std::move(set).take_error();
    // An unknown set gets two different refusals: for the board's own serial, the text names other
    // boards that could be copied from; for another serial, the journal simply does not know that
    // board.
    if (!*set) {
        if (source == board.serial)
            return fail(no_set_text(journal, source));
        return fail("le carnet ne connaît pas le bruiteur " + with_controls_escaped(source));
    }
    const auto reason =
        source == board.serial ? journal::SetReason::Restore : journal::SetReason::Copy;
    return plan_set(journal, board, **set, reason);
}

Result<ChangePlan> plan_copy(journal::Journal& journal, const board::BoardInfo& board,
                             const std::string& from) {
    // The reason becomes Copy even when `from` is this board's own serial, where plan_restore
    // would have said Restore.
    auto plan = plan_restore(journal, board, from);
    if (plan)
        plan->reason = journal::SetReason::Copy;
    return plan;
}

Result<ChangePlan> plan_from_file(journal::Journal& journal, const board::BoardInfo& board,
                                  const journal::ExportedSet& set) {
    if (auto serial = check_serial(board); !serial)
        return std::move(serial).take_error();
    // import_set gives one optional id per sound of the file; the loop below stops at the shorter
    // of the two lists.
    auto ids = journal.import_set(set);
    if (!ids)
        return std::move(ids).take_error();
    journal::BoardSet taken = set.set;
    for (std::size_t i = 0; i < taken.sounds.size() && i < ids->size(); ++i) {
        // A sound without an id, or whose record cannot be found, keeps the file's own record, and
        // its kept() then decides between aim and left_out.
        if (!(*ids)[i])
            continue;
        auto record = journal.sound(*(*ids)[i]);
        if (!record)
            return std::move(record).take_error();
        if (*record)
            taken.sounds[i] = std::move(**record);
    }
    // Compares the file's serial with the board's, so a board's own exported set is a restore and
    // any other board's set is a copy.
    const auto reason =
        set.set.serial == board.serial ? journal::SetReason::Restore : journal::SetReason::Copy;
    return plan_set(journal, board, taken, reason);
}

std::string plan_summary(const ChangePlan& plan) {
    // Only to_write is named and counted, so sounds already on the board are not listed. A count
    // of 0 reads "0 son".
    std::string names;
    for (const journal::SoundRecord& sound : plan.to_write())
        names += (names.empty() ? "" : ", ") + quoted(sound.stored_name);
    const std::size_t count = plan.to_write().size();
    const std::string sounds = std::to_string(count) + (count > 1 ? " sons" : " son");
    std::string text;
    switch (plan.reason) {
        // The removal text always announces a format, and it says when nothing is left to rewrite.
        case journal::SetReason::Remove:
            // « du son 2 », where sound_named says « le son 2 ».
            text = "Retrait du son " + std::to_string(plan.removed.value_or(0)) + " " +
                   quoted(plan.removed_name) +
                   " : le bruiteur sera formaté, puis " +
                   (count == 0 ? std::string("aucun son à réécrire")
                               : sounds + (count > 1 ? " réécrits (" : " réécrit (") + names + ")");
            break;
        case journal::SetReason::Copy:
            text = "Copie des sons de " + with_controls_escaped(plan.from_serial) + " : " + sounds +
                   " (" + names + ")";
            break;
        default:
            text = "Restauration de " + sounds + " (" + names + ")";
            break;
    }
    // The format and already-there phrases are added only for restores and copies; the removal
    // text already states the format.
    if (plan.reason != journal::SetReason::Remove) {
        if (plan.formats)
            text += ", après le formatage du bruiteur";
        if (plan.already_there == 1)
            text += ", le premier y est déjà";
        else if (plan.already_there > 1)
            text += ", les " + std::to_string(plan.already_there) + " premiers y sont déjà";
    }
    text += " — " + duration_text(plan.duration) + ".";
    // Each left-out sound gets its own sentence after the duration.
    for (const std::string& name : plan.left_out)
        text += " Le son " + quoted(name) + " n'est pas dans le carnet : il ne sera pas écrit.";
    return text;
}

}  // namespace tovexa::app
