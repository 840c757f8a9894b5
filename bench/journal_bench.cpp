// Recording a write must cost next to nothing beside the write itself (a
// sound of n pages takes n × 262 bytes at 1 500 000 baud on the line), and
// a board's history must come back at once from a journal of 1 000 sounds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "audio/sound_pages.h"
#include "board/records.h"
#include "board/sound_fit.h"
#include "journal/journal.h"

namespace {

using namespace tovexa;

// Builds `seconds` of a tone at 44 100 samples per second, with a small varying offset added to
// each sample, and packs it into the board's pages as a real write would.
std::vector<audio::SoundPage> tone_pages(double seconds, double frequency) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 44100));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(
            12000 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 44100.0) +
            (static_cast<int>(i * 7919) % 601) - 300);
    }
    return audio::pack_sound_pages(samples);
}

struct ScratchJournal {
    std::string folder;
    std::string path;

    ScratchJournal() {
        std::string pattern = (std::filesystem::temp_directory_path() / "journal-bench-XXXXXX");
        // mkdtemp creates the folder and writes its name over the XXXXXX in `pattern` itself, so
        // the buffer must be writable; the name it returns is copied into `folder`.
        folder = ::mkdtemp(pattern.data());
        path = folder + "/journal.sqlite";
    }
    ~ScratchJournal() { std::filesystem::remove_all(folder); }
    journal::Journal open() const {
        journal::JournalOptions options;
        options.program_version = "bench";
        return std::move(journal::open_journal_at({path, false}, options).journal).value();
    }
};

// The write of `pages` under `name` to a board in the state `before`: the count given is one more
// than the sounds `before` lists, and the listed size comes from the page count.
board::SoundWrite write_of(const board::BoardInfo& before, const std::string& name,
                           const std::vector<audio::SoundPage>& pages) {
    return board::SoundWrite{before,
                             name,
                             board::stored_sound_name(name),
                             {15, 12, 26, 10},
                             before.sound_entries.size() + 1,
                             board::listed_sound_size(pages.size()),
                             pages};
}

// Times recording one pending write for a sound of state.range(0) seconds, which is 10 and then
// 120 by the registration below.
void RecordAWrite(benchmark::State& state) {
    ScratchJournal scratch;
    journal::Journal journal = scratch.open();
    auto pages = tone_pages(static_cast<double>(state.range(0)), 440);
    // `before` lists no sound and never changes, so every round records the same board state.
    board::BoardInfo before;
    before.serial = "KXV-BENCH000";
    unsigned round = 0;
    for (auto _ : state) {
        pages[0][0] = static_cast<std::uint8_t>(++round);  // new content each time
        auto id = journal.record_pending(write_of(before, "son.wav", pages), {});
        if (!id)
            state.SkipWithError(id.error().c_str());
        benchmark::DoNotOptimize(id);
    }
    // The time the same write takes on the line, for comparison: the sound's bytes plus 7 bytes
    // for each of pages.size() + 1, at 10 bits per byte and 1 500 000 baud.
    const double line_seconds =
        static_cast<double>(board::sound_bytes(pages.size()) + 7 * (pages.size() + 1)) * 10.0 /
        1'500'000.0;
    state.counters["line_seconds"] = line_seconds;
}
BENCHMARK(RecordAWrite)->Arg(10)->Arg(120)->Unit(benchmark::kMillisecond);

// 1 000 sounds of a few seconds each on one board, three at a time between
// formats, as years of use would leave it; then each round opens the
// journal afresh, as a command does, and reads the board's history.
void HistoryOfAThousandSounds(benchmark::State& state) {
    ScratchJournal scratch;
    {
        journal::Journal journal = scratch.open();
        board::BoardInfo board;
        board.serial = "KXV-BENCH000";
        const auto pages = tone_pages(3, 440);
        for (int i = 0; i < 1000; ++i) {
            // After every third sound the board is formatted and its list emptied: the writes at i
            // = 3, 6, …, 999 each follow a format, 333 formats in all.
            if (board.sound_entries.size() == 3) {
                (void)journal.record_format(board.serial);
                board.sound_entries.clear();
            }
            auto changed = pages;
            // The low and high bytes of i make each of the 1 000 sounds differ in content; 999
            // fits in these two bytes.
            changed[0][0] = static_cast<std::uint8_t>(i);
            changed[0][1] = static_cast<std::uint8_t>(i >> 8);
            const std::string name = "son_" + std::to_string(i) + ".wav";
            auto id = journal.record_pending(write_of(board, name, changed), {});
            if (!id) {
                state.SkipWithError(id.error().c_str());
                return;
            }
            // The entry the board would list for this write: it is confirmed in the journal and
            // appended to `board`, so the next write's `before` counts it.
            const board::SoundEntry entry{board::stored_sound_name(name),
                                          board::listed_sound_size(changed.size()),
                                          2026,
                                          0x21,
                                          15,
                                          12,
                                          10};
            (void)journal.confirm(*id, entry);
            board.sound_entries.push_back(entry);
        }
    }
    // Kept for timing `tovexa history --serial KXV-BENCH000` as a whole
    // process against it.
    if (const char* keep = std::getenv("JOURNAL_BENCH_KEEP")) {
        std::error_code error;
        std::filesystem::copy_file(scratch.path, keep,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            state.SkipWithError(error.message().c_str());
    }
    std::size_t sounds = 0;
    for (auto _ : state) {
        journal::Journal journal = scratch.open();
        auto history = journal.history("KXV-BENCH000");
        // Either the journal could not be read or it holds no history for the serial; both stop
        // the benchmark.
        if (!history || !*history) {
            state.SkipWithError("no history");
            return;
        }
        sounds = (*history)->sounds.size();
    }
    state.counters["sounds"] = static_cast<double>(sounds);
}
BENCHMARK(HistoryOfAThousandSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
