#pragma once
// A journal in a scratch folder of its own, on a clock the test sets, and a
// board as the journal sees it: a record whose listing grows as writes are
// confirmed, as a board's would.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/records.h"
#include "board/sound_fit.h"
#include "board/upload_pages.h"
#include "journal/journal.h"
#include "scratch_dir.h"

// Not in an unnamed namespace: every test file shares the one fixture, as
// GoogleTest asks of a suite's tests.
namespace tovexa::journal::testing {

namespace {

// Table rows print as their reason in test names and failures; beside the
// rows, which each file keeps in its own unnamed namespace.
template <typename Case>
requires requires(const Case& c) {
    c.why;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.why;
}

}  // namespace

using namespace std::chrono;
using namespace std::chrono_literals;

inline constexpr const char* SERIAL = "KXV-A4611C98";
inline constexpr const char* OTHER_SERIAL = "KXV-0000BEEF";

// Pages of their own for each seed, so that two sounds never share pages
// by chance and a page out of place shows.
inline std::vector<audio::SoundPage> pages_of(std::size_t count, unsigned seed) {
    std::vector<audio::SoundPage> pages(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& page : pages) {
        for (auto& byte : page) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return pages;
}

// A board as the journal sees it.
struct FakeBoard {
    board::BoardInfo info;

    explicit FakeBoard(std::string serial = SERIAL) {
        info.serial = std::move(serial);
        info.total_blocks = 0x7FA;
    }
    // What the board lists for a write of `pages` under `name` at `stamp`.
    static board::SoundEntry entry_for(const std::string& name, std::size_t pages,
                                       board::DateStamp stamp) {
        return board::SoundEntry{board::stored_sound_name(name),
                                 board::listed_sound_size(pages),
                                 static_cast<std::uint16_t>(2000 + stamp[2]),
                                 board::SOUND_KIND,
                                 stamp[0],
                                 stamp[1],
                                 stamp[3]};
    }
};

// A write as the board layer tells it, with what it refers to kept alive.
struct Write {
    board::BoardInfo before;
    std::string name;
    board::DateStamp stamp{};
    std::vector<audio::SoundPage> pages;

    board::SoundWrite as_told() const {
        return board::SoundWrite{before,
                                 name,
                                 board::stored_sound_name(name),
                                 stamp,
                                 before.sound_entries.size() + 1,
                                 board::listed_sound_size(pages.size()),
                                 pages};
    }
    board::SoundEntry listed() const { return FakeBoard::entry_for(name, pages.size(), stamp); }
};

struct JournalFixture : ::testing::Test {
    tovexa::testing::ScratchDir scratch{"tovexa-journal"};
    system_clock::time_point clock = sys_days{2026y / 12 / 15} + 10h;
    FakeBoard board;

    JournalOptions options() {
        JournalOptions o;
        o.program_version = "tovexa 0.1.0 (essai)";
        o.now = [this] { return clock; };
        o.busy_timeout = 10s;
        return o;
    }
    std::string path() const { return scratch / "journal.sqlite"; }
    JournalPlace place() const { return JournalPlace{path(), false}; }

    Journal open() {
        auto opened = open_journal_at(place(), options());
        EXPECT_TRUE(opened.journal) << (opened.journal ? "" : opened.journal.error());
        EXPECT_FALSE(opened.notice) << opened.notice.value_or("");
        return std::move(opened.journal).value();
    }

    board::DateStamp stamp() const { return board::date_stamp(clock); }

    Write write_on(const FakeBoard& on, const std::string& name, std::size_t pages,
                   unsigned seed) const {
        return Write{on.info, name, stamp(), pages_of(pages, seed)};
    }

    // Records the write, then confirms it as the listing would, the board
    // then listing it. Gives its record's id.
    std::int64_t write_and_confirm(Journal& journal, FakeBoard& on, const std::string& name,
                                   std::size_t pages, unsigned seed,
                                   std::optional<std::int64_t> change = std::nullopt,
                                   const Origin& origin = {}) {
        const Write w = write_on(on, name, pages, seed);
        auto id = journal.record_pending(w.as_told(), origin, change);
        EXPECT_TRUE(id) << (id ? "" : id.error());
        on.info.sound_entries.push_back(w.listed());
        auto confirmed = journal.confirm(*id, w.listed());
        EXPECT_TRUE(confirmed) << (confirmed ? "" : confirmed.error());
        clock += 1min;
        return *id;
    }

    // A format of the board, recorded.
    void format(Journal& journal, FakeBoard& on,
                std::optional<std::int64_t> change = std::nullopt) {
        ASSERT_TRUE(journal.record_format(on.info.serial, change));
        on.info.sound_entries.clear();
        clock += 1min;
    }
};

inline std::vector<std::int64_t> ids_of(const std::optional<BoardSet>& set) {
    std::vector<std::int64_t> ids;
    if (set) {
        for (const auto& sound : set->sounds)
            ids.push_back(sound.id);
    }
    return ids;
}

inline std::vector<std::string> names_of(const std::optional<BoardSet>& set) {
    std::vector<std::string> names;
    if (set) {
        for (const auto& sound : set->sounds)
            names.push_back(sound.stored_name);
    }
    return names;
}

}  // namespace tovexa::journal::testing
