#pragma once
// What a write tells whoever keeps account of the sounds it puts on a board
// (the journal, through app/): the sound just before its first byte goes,
// and the board's own entry once the listing has confirmed it. Board code
// knows nothing of who listens; a listener that fails cannot stop a write,
// since both calls give nothing back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "audio/sound_pages.h"
#include "board/board_info.h"
#include "board/date_stamp.h"

namespace tovexa::board {

// A sound about to be written, as the board will keep it.
struct SoundWrite {
    // The record the write was decided on, read on the write's own link:
    // its serial names the board, its sounds are the ones before this one.
    const BoardInfo& before;
    std::string sent_name;                    // as the header carries it, whole
    std::string stored_name;                  // as the listing will show it (stored_sound_name)
    DateStamp stamp;                          // the header's, the entry's date fields
    std::size_t place = 0;                    // in the board's list, from 1: before's sounds + 1
    std::uint32_t listed_size = 0;            // listed_sound_size of the pages
    std::span<const audio::SoundPage> pages;  // exactly as they are sent
};

// Either call may be left empty. `before_first_byte` runs once the board's
// record allows the sound and before its header is sent: a write it sees may
// still fail, and is then never confirmed. `confirmed` runs once the reading
// after the end lists the sound, with the entry it lists for it (its last)
// and the whole record read then.
struct WriteObserver {
    std::function<void(const SoundWrite& write)> before_first_byte;
    std::function<void(const SoundEntry& stored, const BoardInfo& after)> confirmed;
};

}  // namespace tovexa::board
