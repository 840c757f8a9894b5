/*
 * Builds the journal's values from what a write used and turns records back into what the board
 * shows and is sent. file_origin copies the conversion options and hashes the source file.
 * SoundRecord::entry and stamp rebuild the listing entry and the header's date stamp from the same
 * stored fields. state_name and reason_name give the French labels.
 */
#include "journal/journal_types.h"

namespace tovexa::journal {

Origin file_origin(const std::string& path, const audio::ConversionOptions& options) {
    Origin origin;
    origin.source_path = path;
    // When the file cannot be hashed, source_sha256 stays unset and the origin is still returned.
    if (auto hash = sha256_of_file(path))
        origin.source_sha256 = *hash;
    origin.range = options.range;
    origin.fades = options.fades;
    origin.normalize = options.normalize;
    origin.trim_silence = options.trim_silence;
    return origin;
}

board::SoundEntry SoundRecord::entry() const {
    return board::SoundEntry{stored_name, size, year, kind, day, month, hour};
}

board::DateStamp SoundRecord::stamp() const {
    // The year is held in full but the stamp takes it from 2000. For example, 2026 becomes 26.
    return {day, month, static_cast<std::uint8_t>(year - 2000), hour};
}

const char* state_name(SoundState state) {
    switch (state) {
        case SoundState::Pending:
            return "en attente de confirmation";
        case SoundState::Stored:
            return "enregistré";
        case SoundState::NeverStored:
            return "jamais enregistré";
        case SoundState::NotKept:
            break;
    }
    // NotKept breaks out of the switch to reach this return, and so does any value outside the
    // enumerators.
    return NOT_KEPT_TEXT;
}

const char* reason_name(SetReason reason) {
    switch (reason) {
        case SetReason::Write:
            return "écriture";
        case SetReason::Format:
            return "formatage";
        case SetReason::Remove:
            return "retrait";
        case SetReason::Restore:
            return "restauration";
        case SetReason::Copy:
            break;
    }
    // Copy, and any value outside the enumerators, gives "copie".
    return "copie";
}

}  // namespace tovexa::journal
