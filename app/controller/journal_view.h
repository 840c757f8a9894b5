#pragma once
// What the window shows of the journal for the board shown, made on the
// worker that read the board (the journal is opened there) and applied to
// the window on the UI thread. A plain value: the controller knows nothing
// of the journal itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board_info.h"
#include "common/result.h"

namespace tovexa::app {

// One line of the board's listing.
struct SoundMark {
    bool kept = false;
    // Why its « Retirer » cannot act (empty when it can), and what its
    // confirmation says of the sounds written back and the time.
    std::string remove_reason;
    std::string remove_message;
};

struct JournalView {
    // Why the journal gave no answer for this board (it could not be opened
    // or read): the marks are not shown, and what writes back says why.
    std::string problem;
    std::vector<SoundMark> sounds;  // in the listing's order
    // « Restaurer les sons »: offered when the board holds less than the
    // set the journal knows of it, or, empty and new to the journal, than
    // the set of the board last seen with one (`restore_from`).
    bool restore_offered = false;
    std::optional<std::string> restore_from;
    std::string restore_label;
    std::string restore_note;
    std::string restore_reason;
    std::string restore_message;
    // « Copier ces sons sur… »: this board's set onto the others.
    std::string copy_reason;
    std::string copy_message;
    // Told once in the status line: the journal found damaged and set aside.
    std::string notice;
};

// What the window asks of the journal.
enum class ChangeKind { Remove, Restore, Copy };

struct SoundChange {
    ChangeKind kind = ChangeKind::Restore;
    // Remove: the sound's place in the listing, from 1.
    std::size_t place = 0;
    // Restore: another board's set (a new board in place of it); copy: the
    // board whose set is written.
    std::optional<std::string> from;
    // The listing the owner confirmed on: a board that lists anything else
    // when the change starts is left as it is.
    // Nothing for a copy's boards, which the owner chose without their
    // listings.
    std::optional<std::vector<board::SoundEntry>> confirmed_on;
};

// What a change tells as it goes, on its worker.
struct ChangeSteps {
    std::function<void(const std::string& text)> step;
    std::function<void(std::uint8_t percent)> percent;
    std::function<void(const std::string& text)> notice;
};

// The window's words for finishing a change cut short.
inline constexpr const char* RESTORE_REMEDY_WINDOW = "bouton «\u00A0Restaurer les sons\u00A0»";

}  // namespace tovexa::app
