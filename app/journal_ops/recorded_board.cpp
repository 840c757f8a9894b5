/*
 * Reads and formats of a board are noted in the journal, and a null or failing journal never stops
 * either one. note_reading falls back to a listing in which no sound is kept. format_recorded
 * reads the board, notes that reading, formats on the same link, and then records the format under
 * the serial read before the erase. Journal failures reach only the optional notice callback.
 */
#include "app/journal_ops/recorded_board.h"

#include "app/board_reading.h"

namespace tovexa::app {
namespace {

// One entry per listed sound, numbered from 1, each without a journal record, so every sound
// counts as not kept.
std::vector<journal::ListedSound> none_kept(const board::BoardInfo& info) {
    std::vector<journal::ListedSound> listed;
    for (std::size_t i = 0; i < info.sound_entries.size(); ++i)
        listed.push_back({i + 1, info.sound_entries[i], std::nullopt});
    return listed;
}

}  // namespace

std::vector<journal::ListedSound> note_reading(journal::Journal* journal,
                                               const board::BoardInfo& info,
                                               const JournalNotice& notice) {
    if (journal == nullptr)
        return none_kept(info);
    auto noted = journal->note_reading(info);
    if (noted)
        return std::move(*noted);
    // The notice callback may be empty; the failure is then dropped silently.
    if (notice)
        notice(noted.error());
    return none_kept(info);
}

Result<board::BoardInfo> format_recorded(const serial::Connector& connector,
                                         const std::string& port, journal::Journal* journal,
                                         const std::string& unavailable,
                                         const JournalNotice& notice, const std::string& remedy,
                                         const board::BoardEnvironment& environment) {
    // Read first, with the reading's short time-out, as format_board reads.
    auto reading = board::read_board_keeping_link(connector, port, board::Listing::MayFail,
                                                  awaits_firmware_check(connector, port, remedy));
    if (!reading)
        return std::move(reading).take_error();
    note_reading(journal, reading->record, notice);
    // The serial is copied before the reading is moved into format_on_reading, so the format can
    // still be recorded under it.
    const std::string serial = reading->record.serial;
    auto formatted = board::format_on_reading(std::move(*reading), connector, port, environment);
    if (!formatted)
        return std::move(formatted).take_error();
    // With no journal, the reason it is missing becomes the notice, and "carnet non ouvert" is
    // used when no reason was given.
    Status recorded = journal
                          ? journal->record_format(serial)
                          : Status(fail(unavailable.empty() ? "carnet non ouvert" : unavailable));
    if (!recorded && notice)
        notice(FORMAT_NOT_RECORDED_TEXT + recorded.error());
    return std::move(formatted->record);
}

}  // namespace tovexa::app
