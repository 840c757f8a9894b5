#pragma once
// A write recorded in the journal as the board layer tells it: the record
// made before the sound's first byte, marked stored once the listing
// confirms it. The journal's failures never reach the write: they are kept
// here, for the caller to say once that the sound was not recorded, and why.
//
//   journal::WriteRecorder recorder(journal_or_null, journal::file_origin(path, options));
//   auto written = board::upload_pages(connector, port, name, pages, progress, {},
//                                      recorder.observer());
//   if (auto why = recorder.failure())
//       std::cerr << "Attention : " << *why << "\n";   // or the window's status
//
// A rewrite from the journal (remove, restore, copy) gives the origin of the
// sound it copies, with `rewrite_of` set, and the change it is a step of.

#include <cstdint>
#include <optional>
#include <string>

#include "board/write_observer.h"
#include "journal/journal.h"

namespace tovexa::journal {

class WriteRecorder {
public:
    // `journal` may be null when it could not be opened: `unavailable` says
    // why, and the write goes on unrecorded.
    WriteRecorder(Journal* journal, Origin origin,
                  std::optional<std::int64_t> change = std::nullopt, std::string unavailable = {});

    // Calls back into this recorder: it must outlive the write.
    board::WriteObserver observer();

    // NOT_RECORDED_TEXT and the journal's reason, when the write was not
    // recorded as far as it went; nothing otherwise.
    const std::optional<std::string>& failure() const { return failure_; }
    // The record made for the write, once made.
    std::optional<std::int64_t> sound() const { return sound_; }

private:
    void before_first_byte(const board::SoundWrite& write);
    void confirmed(const board::SoundEntry& stored);

    Journal* journal_;
    Origin origin_;
    std::optional<std::int64_t> change_;
    std::optional<std::string> failure_;
    std::optional<std::int64_t> sound_;
};

}  // namespace tovexa::journal
