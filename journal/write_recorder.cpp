/*
 * Turns the board layer's two write callbacks into journal calls. The first records a pending
 * sound and keeps its id, and the second marks that id stored with the listing's entry. Any
 * journal failure is kept as NOT_RECORDED_TEXT plus the reason, and a later one replaces an
 * earlier one. A null journal sets the failure at once and turns both callbacks into no-ops.
 */
#include "journal/write_recorder.h"

namespace tovexa::journal {

WriteRecorder::WriteRecorder(Journal* journal, Origin origin, std::optional<std::int64_t> change,
                             std::string unavailable)
    : journal_(journal), origin_(std::move(origin)), change_(change) {
    if (journal_ == nullptr)
        failure_ = NOT_RECORDED_TEXT + (unavailable.empty() ? "carnet non ouvert" : unavailable);
}

board::WriteObserver WriteRecorder::observer() {
    board::WriteObserver observer;
    // Both callbacks capture this and forward to members.
    observer.before_first_byte = [this](const board::SoundWrite& write) {
        before_first_byte(write);
    };
    observer.confirmed = [this](const board::SoundEntry& stored, const board::BoardInfo&) {
        confirmed(stored);
    };
    return observer;
}

void WriteRecorder::before_first_byte(const board::SoundWrite& write) {
    if (journal_ == nullptr)
        return;
    auto recorded = journal_->record_pending(write, origin_, change_);
    if (!recorded) {
        failure_ = NOT_RECORDED_TEXT + recorded.error();
        return;
    }
    // Set only on success, and confirmed does nothing without it.
    sound_ = *recorded;
}

void WriteRecorder::confirmed(const board::SoundEntry& stored) {
    // No pending record was made, so nothing can be confirmed.
    if (journal_ == nullptr || !sound_)
        return;
    // Left pending, the record is resolved at the board's next reading.
    if (auto done = journal_->confirm(*sound_, stored); !done)
        failure_ = NOT_RECORDED_TEXT + done.error();
}

}  // namespace tovexa::journal
