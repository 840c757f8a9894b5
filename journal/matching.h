#pragma once
// A board's listing held against the journal's records of that board; for
// the journal's own files.
//
// A listed sound is the record's when the serial number (the board), name,
// kind and date fields are the same, and the size: the one the board
// listed for a stored record, or within one block of the foretold size for
// a record no listing has shown yet (as a write's confirmation allows).
// Each record stands for one listed sound at most. The record the board's
// current set has at that place is preferred, then the most recent.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/board_info.h"
#include "common/result.h"
#include "journal/database.h"
#include "journal/journal_types.h"

namespace tovexa::journal::matching {

bool same_sound(const SoundRecord& record, const board::SoundEntry& entry);

// For each entry, the record it shows, if any.
Result<std::vector<std::optional<SoundRecord>>> match(Database& db, std::int64_t board,
                                                      std::span<const board::SoundEntry> entries);

// After a reading: the records the listing shows become Stored, with the
// size it lists; the pending ones it does not show, NeverStored.
Status resolve(Database& db, std::int64_t board,
               const std::vector<std::optional<SoundRecord>>& matched,
               std::span<const board::SoundEntry> entries, const std::string& now);

std::vector<ListedSound> listed(std::span<const board::SoundEntry> entries,
                                std::vector<std::optional<SoundRecord>> matched);

}  // namespace tovexa::journal::matching
