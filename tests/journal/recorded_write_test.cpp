// Writes on the simulated board recorded through the board layer's
// observer: the journal keeps exactly the pages the board received, a sound
// written back from the journal reaches the board byte for byte, and a
// journal that cannot record never stops a write.

#include <sqlite3.h>

#include <fstream>

#include "board/upload_sound.h"
#include "journal/database.h"
#include "journal/write_recorder.h"
#include "journal_fixture.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::journal::testing {
namespace {

// The port name the simulated connector answers to.
const std::string PORT = sim::SIMULATED_PORT_NAME;

// A 16-bit mono 44.1 kHz WAV of a rising and falling tone.
std::string write_wav(const std::string& path, std::size_t samples) {
    const auto le32 = [](std::uint32_t v) {
        // Little-endian byte strings, the byte order in which the WAV header stores its numbers.
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
    // A 44-byte header: PCM format 1, one channel, 44100 samples a second, 88200 bytes a second,
    // 2-byte blocks of 16 bits. For 44100 samples, data_bytes is 88200 and the RIFF size is 36 +
    // 88200 = 88236.
    std::string file = "RIFF" + le32(36 + data_bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                       le32(44100) + le32(88200) + le16(2) + le16(16) + "data" + le32(data_bytes);
    // Each sample is (i × 97) mod 20000, so it stays within 0..19999.
    for (std::size_t i = 0; i < samples; ++i)
        file += le16(static_cast<std::uint16_t>((i * 97) % 20000));
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

// What the board received for a sound: its blank page, then its pages.
board::Bytes as_received(const std::vector<audio::SoundPage>& pages) {
    // The blank page comes first, then the pages in order, matching the simulated board's stored
    // data.
    board::Bytes data(board::BLANK_PAGE_BYTES, board::BLANK_PAGE_BYTE);
    for (const auto& page : pages)
        data.insert(data.end(), page.begin(), page.end());
    return data;
}

struct RecordedWrites : JournalFixture {
    // Drives the simulated serial line; the fixture's clock remains the journal's.
    serial::ManualClock line_clock;
    std::shared_ptr<sim::SimulatedBoard> sim = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(sim, line_clock, false);
    // Board date stamps come from the fixture's clock, so advancing it changes the dates written
    // to the board.
    board::BoardEnvironment environment{[this] { return board::date_stamp(clock); }};
};

TEST_F(RecordedWrites, TheJournalKeepsThePagesTheBoardReceived) {
    Journal journal = open();
    const std::string file = write_wav(scratch / "klaxon.wav", 44100);
    audio::ConversionOptions options;
    options.normalize = true;
    options.fades = {441, 882};
    // The recorder holds the journal and the origin built from the file and conversion options.
    // The upload reaches it through the observer placed in the steps.
    WriteRecorder recorder(&journal, file_origin(file, options));
    board::WriteSteps steps;
    steps.observer = recorder.observer();
    auto written = board::read_and_upload_sound(connector, PORT, file, options, steps, environment);
    ASSERT_TRUE(written) << written.error();
    // An empty failure() means recording and confirming went through; sound() then holds the
    // record's id.
    EXPECT_FALSE(recorder.failure()) << *recorder.failure();
    ASSERT_TRUE(recorder.sound());

    const SoundRecord record = (*journal.sound(*recorder.sound())).value();
    EXPECT_EQ(record.state, SoundState::Stored);
    // The record's entry is the last one the board listed after the upload.
    EXPECT_EQ(record.entry(), written->sound_entries.back());
    EXPECT_EQ(record.serial, written->serial);
    EXPECT_EQ(record.origin.source_path, file);
    EXPECT_EQ(record.origin.source_sha256, *sha256_of_file(file));
    EXPECT_TRUE(record.origin.normalize);
    EXPECT_EQ(record.origin.fades, options.fades);
    auto pages = journal.pages(record.id);
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_EQ(sim->sounds().size(), 1u);
    // The journal's pages with the blank page in front are exactly the bytes the simulated board
    // holds.
    EXPECT_EQ(sim->sounds()[0].data, as_received(*pages));

    // Noting the board state that the upload returned matches its single entry to the record.
    auto listed = journal.note_reading(*written);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->front().kept());
    EXPECT_EQ(listed->front().record->id, record.id);
}

// A remove as the next verbs will make it: the aim, the format, the others
// written back from the journal under their names, with today's date.
TEST_F(RecordedWrites, ASoundWrittenBackReachesTheBoardByteForByte) {
    Journal journal = open();
    std::vector<std::int64_t> ids;
    // Three sounds of 100, 101 and 102 pages, with last arguments 0 to 2, so each has different
    // bytes.
    for (unsigned i = 0; i < 3; ++i) {
        WriteRecorder recorder(&journal, {});
        const auto pages = pages_of(100 + i, i);
        auto written = board::upload_pages(connector, PORT, "son_" + std::to_string(i) + ".wav",
                                           pages, nullptr, environment, recorder.observer());
        ASSERT_TRUE(written) << written.error();
        ids.push_back(*recorder.sound());
    }
    const std::vector<sim::StoredSound> before = sim->sounds();
    // 26 hours on, so the date stamped on the rewritten sounds falls on another day.
    clock += 26h;

    // The aim is recorded before the board is formatted.
    auto change = journal.begin_change(SERIAL, SetReason::Remove, std::vector{ids[0], ids[2]});
    ASSERT_TRUE(change) << change.error();
    auto formatted = board::format_board(connector, PORT, environment);
    ASSERT_TRUE(formatted) << formatted.error();
    // The format is recorded under the change once the board has actually been formatted.
    ASSERT_TRUE(journal.record_format(SERIAL, *change));
    for (std::int64_t id : {ids[0], ids[2]}) {
        const SoundRecord record = (*journal.sound(id)).value();
        auto pages = journal.pages(id);
        ASSERT_TRUE(pages) << pages.error();
        Origin origin = record.origin;
        // The rewrite keeps the original record's origin and points back to it.
        origin.rewrite_of = id;
        // Recorded as a step of the change, which finish_change then closes.
        WriteRecorder recorder(&journal, origin, *change);
        auto written = board::upload_pages(connector, PORT, record.sent_name, *pages, nullptr,
                                           environment, recorder.observer());
        ASSERT_TRUE(written) << written.error();
        EXPECT_FALSE(recorder.failure());
    }
    ASSERT_TRUE(journal.finish_change(*change));

    const std::vector<sim::StoredSound> after = sim->sounds();
    ASSERT_EQ(after.size(), 2u);
    // The rewritten sounds land in aim order, with the same bytes and names as the originals.
    EXPECT_EQ(after[0].data, before[0].data);
    EXPECT_EQ(after[1].data, before[2].data);
    EXPECT_EQ(after[0].name, before[0].name);
    EXPECT_EQ(after[1].name, before[2].name);
    EXPECT_NE(after[0].day, before[0].day) << "the date is the rewrite's";
    auto kept = journal.last_known_set(SERIAL);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(names_of(*kept), (std::vector<std::string>{"son_0.wav", "son_2.wav"}));
    EXPECT_EQ((*kept)->sounds[0].origin.rewrite_of, ids[0]);
}

TEST_F(RecordedWrites, AJournalThatCouldNotBeOpenedStopsNoWrite) {
    // No journal at all, only the reason it could not be opened.
    WriteRecorder recorder(nullptr, {}, std::nullopt,
                           "le carnet /x ne peut pas être ouvert : raison");
    auto written = board::upload_pages(connector, PORT, "a.wav", pages_of(5, 1), nullptr,
                                       environment, recorder.observer());
    // The upload succeeds and the board keeps the sound; the failure is reported by the recorder
    // only.
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(sim->sounds().size(), 1u);
    ASSERT_TRUE(recorder.failure());
    EXPECT_EQ(*recorder.failure(),
              "le son n'a pas été inscrit au carnet : le carnet /x ne peut "
              "pas être ouvert : raison");
}

// Another program holds the journal for longer than the busy time-out.
TEST_F(RecordedWrites, AJournalThatCannotBeWrittenStopsNoWrite) {
    JournalOptions impatient = options();
    // The journal waits at most 50 ms for a lock.
    impatient.busy_timeout = 50ms;
    auto opened = open_journal_at(place(), impatient);
    ASSERT_TRUE(opened.journal);
    Database holder = Database::open(path(), SQLITE_OPEN_READWRITE, 50ms).value();
    // BEGIN IMMEDIATE takes SQLite's write lock and holds it while holder lives, so the journal's
    // writes time out.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));

    WriteRecorder recorder(&*opened.journal, {});
    auto written = board::upload_pages(connector, PORT, "a.wav", pages_of(5, 1), nullptr,
                                       environment, recorder.observer());
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(sim->sounds().size(), 1u);
    ASSERT_TRUE(recorder.failure());
    EXPECT_EQ(*recorder.failure(), "le son n'a pas été inscrit au carnet : le carnet " + path() +
                                       " ne peut pas être écrit : occupé trop longtemps par un "
                                       "autre programme");
    // No record was made, so there is no id.
    EXPECT_FALSE(recorder.sound());
}

}  // namespace
}  // namespace tovexa::journal::testing
