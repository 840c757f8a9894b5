// Writing a sound against the simulated board: what goes on the wire, the
// progress it reports, and that a bad file never touches the port.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "board/frame.h"
#include "board/upload_sound.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port.h"
#include "sim/simulated_port_device.h"

namespace tovexa::board {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The simulated port's name; /dev/absent below is not it, so opening that one fails.
const std::string PORT = sim::SIMULATED_PORT_NAME;
// Returned by the environment below; these four values sit in bytes 2 to 5 of the expected header.
const DateStamp STAMP = {14, 12, 26, 9};

// A 16-bit mono 44.1 kHz WAV: the samples reach the packer unchanged.
void write_wav(const fs::path& path, const std::vector<std::int16_t>& samples) {
    // Least significant byte first; char(v) keeps the low eight bits of each shift.
    const auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Two bytes per 16-bit sample, so 340 samples give 680.
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    // The 44-byte header: RIFF size of 36 plus the data, a 16-byte fmt chunk with format 1, one
    // channel, 44100 Hz, 88200 bytes per second (44100 × 2), block align 2, 16 bits, then the data
    // size.
    std::string file = "RIFF" + le32(36 + data_bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                       le32(44100) + le32(88200) + le16(2) + le16(16) + "data" + le32(data_bytes);
    for (auto s : samples)
        file += le16(static_cast<std::uint16_t>(s));
    std::ofstream(path, std::ios::binary) << file;
}

// Each test gets a fresh simulated board and scratch folder, and a manual clock whose elapsed()
// shows whether any waiting happened; reported gathers every percentage the callback receives.
struct UploadFixture : ::testing::Test {
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    serial::Connector connector = sim::simulated_connector(board, clock, false);
    BoardEnvironment environment{[] { return STAMP; }};
    ::tovexa::testing::ScratchDir scratch_dir_{"tovexa-upload"};
    fs::path folder = scratch_dir_.path();
    std::vector<int> reported;

    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    std::string sound_file(std::size_t samples, const std::string& name = "son.wav") {
        std::vector<std::int16_t> ramp(samples);
        // A ramp of i × 16 makes every sample distinct, so any packed pair can be computed back;
        // sample 170 is 2720.
        for (std::size_t i = 0; i < samples; ++i)
            ramp[i] = static_cast<std::int16_t>(i * 16);
        write_wav(folder / name, ramp);
        return folder / name;
    }
    Result<BoardInfo> upload(const std::string& path, const std::string& port = PORT) {
        return upload_sound(
            connector, port, path, [this](std::uint8_t p) { reported.push_back(p); }, environment);
    }
};

// The requests that change the board, without the readings around them.
std::vector<sim::ReceivedRequest> write_requests(const sim::SimulatedBoard& board) {
    std::vector<sim::ReceivedRequest> found;
    // Keeps the begin, data and end requests in order and drops the readings around them.
    for (auto& r : board.received()) {
        if (r.code == CMD_SOUND_BEGIN || r.code == CMD_SOUND_DATA || r.code == CMD_SOUND_END)
            found.push_back(r);
    }
    return found;
}

// 340 samples at 170 per page make two pages, hence five writes; progress counts the two data
// pages only, 50 then 100, while the confirmed size, 766, also counts the blank page's 256 bytes.
TEST_F(UploadFixture, SendsHeaderBlankPagePagesAndEnd) {
    auto confirmed = upload(sound_file(340, "FT0019_H14.wav"));
    ASSERT_TRUE(confirmed) << confirmed.error();

    const auto requests = write_requests(*board);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].code, CMD_SOUND_BEGIN);
    // Two leading bytes, the four STAMP values, the file name's characters and a closing zero.
    const Bytes header = {0x21, 0x00, 14,  12,  26,  9,   'F', 'T', '0', '0', '1',
                          '9',  '_',  'H', '1', '4', '.', 'w', 'a', 'v', 0x00};
    EXPECT_EQ(requests[0].payload, header);
    EXPECT_EQ(requests[1].code, CMD_SOUND_DATA);
    EXPECT_EQ(requests[1].payload, Bytes(256, 0xFF));
    for (int i : {2, 3}) {
        EXPECT_EQ(requests[i].code, CMD_SOUND_DATA);
        EXPECT_EQ(requests[i].payload.size(), 255u);
    }
    // First pair of the second page: samples 170 and 171 of the ramp.
    const std::int16_t a = 170 * 16, b = 171 * 16;
    // Two samples share three bytes: a = 2720 (0x0AA0) and b = 2736 (0x0AB0) give a first byte of
    // 0xB0 | 0x0A = 0xBA and a second of 0x0A.
    EXPECT_EQ(requests[3].payload[0], ((b & 0xF0) | ((a >> 4) & 0x0F)));
    EXPECT_EQ(requests[3].payload[1], static_cast<std::uint8_t>(a >> 8));
    EXPECT_EQ(requests[4].code, CMD_SOUND_END);
    EXPECT_EQ(requests[4].payload, Bytes{0x00});

    EXPECT_EQ(reported, (std::vector<int>{50, 100}));
    // The board counts every data byte it received, the blank page's too.
    ASSERT_EQ(confirmed->sound_entries.size(), 1u);
    EXPECT_EQ(confirmed->sound_entries[0].name, "FT0019_H14.wav");
    EXPECT_EQ(confirmed->sound_entries[0].size, 256u + 2u * 255u);
    EXPECT_EQ(confirmed->used_blocks, 1u);
}

// 340 silent samples, 340 at 1000, then 340 silent: trimming leaves the two tone pages,
// normalising raises them to 32767, and 85 groups of three bytes make each 255-byte page.
TEST_F(UploadFixture, TheOptionsShapeThePagesSent) {
    // Two pages of a quiet tone between two pages of silence on each side.
    std::vector<std::int16_t> samples(2 * 170, 0);
    samples.insert(samples.end(), 2 * 170, 1000);
    samples.insert(samples.end(), 2 * 170, 0);
    write_wav(folder / "calme.wav", samples);
    audio::ConversionOptions options;
    options.trim_silence = true;
    options.normalize = true;
    auto confirmed =
        upload_sound(connector, PORT, folder / "calme.wav", nullptr, environment, options);
    ASSERT_TRUE(confirmed) << confirmed.error();

    const auto requests = write_requests(*board);
    ASSERT_EQ(requests.size(), 5u) << "the header, the blank page, two pages, the end";
    // 32767 in every sample: 0xFF, 0x7F, 0x7F in every group.
    Bytes loudest;
    for (int group = 0; group < 85; ++group)
        loudest.insert(loudest.end(), {0xFF, 0x7F, 0x7F});
    EXPECT_EQ(requests[2].payload, loudest);
    EXPECT_EQ(requests[3].payload, loudest);
}

// first_reports are the leading percentages expected, and report_count is the total number of
// reports.
struct ProgressCase {
    const char* why;
    std::size_t samples;
    std::vector<int> first_reports;
    std::size_t report_count;
};

// gtest prints a parameter through PrintTo, so a failure names the case by its why.
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.why;
}

class UploadProgress : public UploadFixture, public ::testing::WithParamInterface<ProgressCase> {};

// Percentages are truncated and each whole value is reported once: three pages give 33, 66 (not
// 67), 100; with 250 pages, page 1 is 0.4 % and gives 0, page 2 repeats 0 and is dropped, and page
// 3 gives 1, making 101 reports from 0 to 100.
TEST_P(UploadProgress, ReportsEachWholePercentageOnce) {
    auto confirmed = upload(sound_file(GetParam().samples));
    ASSERT_TRUE(confirmed) << confirmed.error();
    const auto& first = GetParam().first_reports;
    ASSERT_GE(reported.size(), first.size()) << GetParam().why;
    EXPECT_EQ(std::vector<int>(reported.begin(), reported.begin() + first.size()), first)
        << GetParam().why;
    EXPECT_EQ(reported.size(), GetParam().report_count) << GetParam().why;
    if (!reported.empty()) {
        EXPECT_EQ(reported.back(), 100) << GetParam().why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadProgress,
    ::testing::Values(ProgressCase{"three pages", 3 * 170, {33, 66, 100}, 3},
                      ProgressCase{
                          "250 pages start at 0, then 1 at the third", 250 * 170, {0, 1}, 101}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The file is rejected while decoding, before the port is opened: the board received nothing and
// the clock never moved.
TEST_F(UploadFixture, ABadFileNeverRestartsTheBoard) {
    std::ofstream(folder / "vide.wav") << "not a wave file at all";
    auto status = upload((folder / "vide.wav").string());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "WAV illisible : pas d'en-tête RIFF");
    EXPECT_TRUE(board->received().empty());
    EXPECT_EQ(clock.elapsed(), 0ms);  // no reset sequence, no settling wait
}

// No page to write, whoever asks: the board is not restarted for it, and
// none of its three places is taken.
TEST_F(UploadFixture, AnEmptySoundNeverReachesThePort) {
    // 169 samples are one short of a page of 170, and an incomplete page is not sent, so no page
    // remains; upload_pages given no page fails with the same message.
    const auto from_file = upload(sound_file(169));
    ASSERT_FALSE(from_file);
    EXPECT_EQ(from_file.error(), "son vide : rien à écrire");
    const auto from_pages = upload_pages(connector, PORT, "SON", {}, nullptr, environment);
    ASSERT_FALSE(from_pages);
    EXPECT_EQ(from_pages.error(), "son vide : rien à écrire");
    EXPECT_TRUE(board->received().empty());
    EXPECT_EQ(clock.elapsed(), 0ms);
}

// Decoding succeeds first; the open then fails once, carrying the system's message for the missing
// device.
TEST_F(UploadFixture, AnUnopenablePortFailsOnceAfterDecoding) {
    auto status = upload(sound_file(400), "/dev/absent");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "ouverture /dev/absent échouée: No such file or directory");
    EXPECT_EQ(clock.elapsed(), 0ms);  // no retry pause
}

// Only the header request goes unanswered; the upload waits out LONG_TIMEOUT and gives up without
// sending it again.
TEST_F(UploadFixture, ASilentBoardFailsTheHeaderAfterTheLongTimeout) {
    sim::Faults faults;
    faults.silence = sim::ALWAYS;
    faults.only_command = CMD_SOUND_BEGIN;
    board->set_faults(faults);
    auto status = upload(sound_file(400));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "fin de flux avant l'entête (magic C> non trouvé)");
    EXPECT_GE(clock.elapsed(), serial::LONG_TIMEOUT);
    EXPECT_EQ(write_requests(*board).size(), 1u);  // the header only: nothing retried
}

// A record passed in decides before the port is opened: three entries meet the sound limit, and
// 2041 of 2042 used blocks leave only one; neither row restarts the board.
TEST_F(UploadFixture, WithTheRecordSeenARefusedSoundNeverReachesThePort) {
    BoardInfo full;
    full.total_blocks = 2042;
    full.sound_entries.resize(3);
    BoardInfo one_block_free;
    one_block_free.total_blocks = 2042;
    one_block_free.used_blocks = 2041;
    struct Row {
        const char* why;
        const BoardInfo* record;
        std::size_t samples;
        std::string error;
    };
    const Row rows[] = {
        {"three sounds", &full, 400,
         "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."},
        // 16 pages and the blank page need a second block: decoding stops.
        {"one page more than the free block holds", &one_block_free, 16 * 170,
         "son trop long : dépasse les 0.1 s libres"},
    };
    for (const Row& row : rows) {
        auto written = upload_sound(connector, PORT, sound_file(row.samples), nullptr, environment,
                                    {}, row.record);
        ASSERT_FALSE(written) << row.why;
        EXPECT_EQ(written.error(), row.error) << row.why;
        EXPECT_TRUE(board->received().empty()) << row.why;
        EXPECT_EQ(clock.elapsed(), 0ms) << row.why << ": the board was not restarted";
    }
}

// 2719 is 2550 plus 169: the partial last page is kept in the decoded samples, yet one sample
// more, 2720, makes a sixteenth page and fails.
TEST_F(UploadFixture, DecodingForABoardStopsWhereTheSoundCannotFit) {
    BoardInfo one_block_free;
    one_block_free.total_blocks = 2042;
    one_block_free.used_blocks = 2041;
    // One block holds the blank page and 15 pages: 2 550 samples, and the
    // 169 a sixteenth page would need more of are never sent.
    auto fits = decode_for_board(sound_file(2719), {}, &one_block_free);
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(fits->size(), 2719u);

    auto over = decode_for_board(sound_file(2720), {}, &one_block_free);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "son trop long : dépasse les 0.1 s libres");
    EXPECT_TRUE(decode_for_board(sound_file(2720), {}, nullptr)) << "no record, no board limit";
}

// 20 340 samples would never fit one block, but trimming leaves only the 340 at 1000, so the limit
// is checked on what remains; untrimmed, the same file fails.
TEST_F(UploadFixture, SilenceToBeCutDoesNotStopTheDecoding) {
    BoardInfo one_block_free;
    one_block_free.total_blocks = 2042;
    one_block_free.used_blocks = 2041;
    std::vector<std::int16_t> samples(20000, 0);
    samples.insert(samples.begin() + 10000, 340, 1000);
    write_wav(folder / "court.wav", samples);
    audio::ConversionOptions trim;
    trim.trim_silence = true;
    auto trimmed = decode_for_board(folder / "court.wav", trim, &one_block_free);
    ASSERT_TRUE(trimmed) << trimmed.error();
    EXPECT_EQ(trimmed->size(), 340u);
    EXPECT_FALSE(decode_for_board(folder / "court.wav", {}, &one_block_free));
}

// The command line has no record of its own: its reading and the write's
// are one, on one link, and only the confirmation restarts the board again.
TEST_F(UploadFixture, AWriteThatReadsFirstRestartsTheBoardTwice) {
    // One stored sound makes the reading report 1, and the write adds the second; the callbacks
    // must run in the order reading, measuring, writing.
    ASSERT_TRUE(board->store_sound({"S0", 4096, 0, SOUND_KIND}));
    std::vector<std::string> steps;
    WriteSteps report;
    report.board_read = [&](const BoardInfo& record) {
        steps.push_back("lu " + std::to_string(record.sound_entries.size()));
    };
    report.sound_measured = [&](const SoundFit&) { steps.push_back("mesuré"); };
    report.writing = [&] { steps.push_back("écriture"); };
    auto written =
        read_and_upload_sound(connector, PORT, sound_file(340), {}, report, environment);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->sound_entries.size(), 2u);
    EXPECT_EQ(board->starts(), 2u);
    EXPECT_EQ(steps, (std::vector<std::string>{"lu 1", "mesuré", "écriture"}));
}

// The record read on the write's own link decides before any byte of sound.
TEST_F(UploadFixture, AWriteThatReadsFirstRefusesFromItsReading) {
    struct Row {
        const char* why;
        std::size_t stored;
        std::uint32_t size_each;
        std::size_t samples;
        std::string error;
    };
    const Row rows[] = {
        {"three sounds", 3, 4096, 400,
         "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."},
        // Two sounds leave 2 free blocks; decoding stops past them.
        {"longer than the free memory", 2, 1020 * 4096, 40 * 170,
         "son trop long : dépasse les 0.1 s libres"},
    };
    for (const Row& row : rows) {
        // Formatting between rows keeps one row's stored sounds from adding to the next row's.
        board->format({});
        for (std::size_t i = 0; i < row.stored; ++i)
            ASSERT_TRUE(board->store_sound({"S" + std::to_string(i), row.size_each, 0, SOUND_KIND}));
        // Starts are counted from here, so the difference belongs to this row alone.
        const std::size_t starts_before = board->starts();
        auto written = read_and_upload_sound(connector, PORT, sound_file(row.samples), {}, {},
                                             environment);
        ASSERT_FALSE(written) << row.why;
        EXPECT_EQ(written.error(), row.error) << row.why;
        EXPECT_TRUE(write_requests(*board).empty()) << row.why;
        EXPECT_EQ(board->starts() - starts_before, 1u) << row.why << ": the reading only";
    }
}

// Only the sound list request is silenced; the write then fails with the reading's error, before
// any write request.
TEST_F(UploadFixture, AWriteThatReadsFirstNeedsTheSoundList) {
    ASSERT_TRUE(board->store_sound({"S0", 4096, 0, SOUND_KIND}));
    sim::Faults faults;
    faults.silence = sim::ALWAYS;
    faults.only_command = CMD_SOUND_ENTRY;
    board->set_faults(faults);
    auto written = read_and_upload_sound(connector, PORT, sound_file(340), {}, {}, environment);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "fin de flux avant l'entête (magic C> non trouvé)");
    EXPECT_TRUE(write_requests(*board).empty());
}

struct NameCase {
    std::string path;
    std::string name;
};

// The last path component names the sound, and a trailing slash gives the folder's name; '..', the
// root, an empty path and bytes that are not UTF-8 all give SON, while valid UTF-8 passes
// unchanged.
TEST(SoundName, IsTheLastComponentOrSON) {
    const NameCase cases[] = {
        {"/home/a/FT0019_H14.wav", "FT0019_H14.wav"},
        {"son.mp3", "son.mp3"},
        {"/home/a/dossier/", "dossier"},
        {"/home/a/..", "SON"},
        {"/", "SON"},
        {"", "SON"},
        {"/home/a/\xE9t\xE9.wav", "SON"},  // Latin-1 bytes, not UTF-8
        {"/home/a/\xC3\xA9t\xC3\xA9.wav", "\xC3\xA9t\xC3\xA9.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sound_name_for(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace tovexa::board
