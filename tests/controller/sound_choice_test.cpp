// The chosen sound: analysed on a worker against the record shown, stale
// analyses dropped, heard through the output seam, written with the options.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#ifdef __linux__
#include <sys/fsuid.h>
#endif

#include "app/controller/controller_texts.h"
#include "audio/board_rate_converter.h"
#include "audio/conversion_options.h"
#include "audio/sound_pages.h"
#include "audio/sound_selection.h"
#include "controller_fixture.h"
#include "scratch_dir.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;
using Samples = std::vector<std::int16_t>;

// One sound on 2042 blocks; 104 used leave 119.6 s free, 1000 leave 64.3 s.
board::BoardInfo record_with(std::uint32_t used_blocks) {
    // The serial and the single sound entry are fixed, so two records built with the same
    // used_blocks compare equal; the write tests rely on this when they compare the record an
    // upload received with the one shown.
    board::BoardInfo info;
    info.serial = "KXV-A4611C98";
    info.used_blocks = used_blocks;
    info.total_blocks = 2042;
    info.sound_entries.push_back({"son.wav", 4096});
    return info;
}

// Samples whose low four bits are set, and a part page beyond the whole ones:
// what the board plays differs from them in both.
Samples sound_of(std::size_t pages) {
    // The three extra samples make a part page after the whole ones. For 3 pages, 3 × PAGE_SAMPLES
    // + 3 samples go in, and the listening test expects exactly 3 × PAGE_SAMPLES back.
    Samples samples(pages * audio::PAGE_SAMPLES + 3);
    // Sample 0 is 0x0F. A test checks that the board's playback clears its low four bits.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 37 + 0x0F);
    return samples;
}

// Fixture for the chosen-sound tests. Decoding is faked through board->decoded, so "un.wav" and
// "deux.wav" need only exist: they hold four bytes. The board is reachable through one USB port
// entry.
class SoundChoiceTest : public ControllerTest {
protected:
    void SetUp() override {
        // An empty path means the scratch folder could not be made. Stopping here keeps files from
        // being written to the working directory.
        ASSERT_FALSE(folder.path().empty());
        for (const char* name : {"un.wav", "deux.wav"})
            std::ofstream(folder / name) << "RIFF";
        // Gives discover_board one port to find, so show_record can reach a reading.
        board->ports = std::vector<PortEntry>{usb_port("/dev/tovex", 0x1A86, 0x7523, "TOVEX")};
    }

    // Joins a name to the scratch folder. Analysis and upload paths are compared with this string
    // byte for byte.
    std::string file(const char* name) const { return folder / name; }

    // Discovery and its reading: `info` becomes the record shown.
    void show_record(const board::BoardInfo& info) {
        board->info = info;
        // Counting the reads already made makes the wait require a read caused by this discovery,
        // not an earlier one.
        const int reads = static_cast<int>(board->seen().size());
        controller->discover_board();
        // Discovery clears info_ready; the reading's result sets it again.
        ASSERT_TRUE(pump_until(
            [&] { return static_cast<int>(board->seen().size()) > reads && window.info_ready(); }));
    }
    // The first `ended` analyses have ended, and what they posted has run.
    void settle_analyses(int ended) {
        // Waits for the exact count of ended analyses, so a test can tell a stale analysis that
        // ended from one still held at its gate.
        ASSERT_TRUE(pump_until([&] { return *board->analyses_ended == ended; }));
        // An analysis that has ended may still have results posted to the event loop. Several
        // rounds let those queued calls run before anything is checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::vector<AnalysisCall> analyses() {
        // Workers append to board->analyses from other threads. The copy is taken under the lock,
        // and callers then read it without holding the lock.
        std::lock_guard lock(board->mutex);
        return board->analyses;
    }

    // Scratch folder shared by the fixture's helpers through file().
    tovexa::testing::ScratchDir folder{"tovexa-choice"};
};

// --- Stale analyses -------------------------------------------------------

// A newer path makes a running analysis stale: it is told to stop, and its
// result, coming last, changes nothing.
TEST_F(SoundChoiceTest, ASlowFirstAnalysisFinishingLastChangesNothing) {
    show_record(record_with(104));
    board->speaker->present = true;
    auto slow = std::make_shared<Gate>();
    // Only the first analysis waits on a gate. Later ones run straight through, so the second
    // analysis ends first.
    board->analysis_gates = {slow};
    // Decoded results are handed out in call order: the 500-page sound to "un.wav" and the 40-page
    // sound to "deux.wav".
    board->decoded = {sound_of(500), sound_of(40)};

    window.set_audio_path(q(file("un.wav").c_str()));
    // Waits until the first analysis has started and is held, so the second choice arrives while
    // it runs.
    ASSERT_TRUE(pump_until([&] { return analyses().size() == 1; }));
    EXPECT_EQ(window.analysis_text(), q(TEXT_ANALYSING));
    window.set_audio_path(q(file("deux.wav").c_str()));
    // Only the ungated second analysis has ended at this point.
    settle_analyses(1);
    // Measures the 40-page sound against 104 used blocks. The stale 500-page result must never
    // replace this line.
    const char* line = "Durée sur le bruiteur : 0.2 s · place libre : 119.6 s";
    ASSERT_EQ(window.analysis_text(), q(line));
    const auto calls = analyses();
    ASSERT_EQ(calls.size(), 2u);
    // Checks that the abandon callback was set before the next check calls it; calling an empty
    // callable would throw.
    ASSERT_TRUE(calls.front().options.abandoned);
    EXPECT_TRUE(calls.front().options.abandoned()) << "the stale decoding is told to stop";
    EXPECT_FALSE(calls.back().options.abandoned());

    // Lets the stale analysis finish last, after the newer result is already shown.
    slow->open();
    settle_analyses(2);
    EXPECT_EQ(window.analysis_text(), q(line));
    controller->listen();
    ASSERT_EQ(board->speaker->played.size(), 1u);
    // What is heard is the board's playback of the newer sound, not of the stale one that ended
    // later.
    EXPECT_EQ(board->speaker->played[0], audio::board_playback(sound_of(40)))
        << "the newer sound is the one heard";
}

// The three changes that must remeasure the chosen sound without decoding it again.
enum class Change { Option, RecordRead, RecordConfirmed };

struct SameSoundCase {
    const char* why;
    Change change;
    // Expected analysis line once the change and the analysis have both settled.
    const char* line;
};

class SameSoundTest : public SoundChoiceTest,
                      public ::testing::WithParamInterface<SameSoundCase> {};

// The sound is decoded whole, before any option: new options or a new
// record measure it anew without decoding it again, even while its
// analysis still runs. A write waits for the analysis; the record that
// confirms it measures the same sound.
TEST_P(SameSoundTest, IsMeasuredAnewWithoutAnotherDecoding) {
    show_record(record_with(104));
    auto slow = std::make_shared<Gate>();
    board->analysis_gates = {slow};
    // Silence around 40 pages of sound.
    Samples sound(1000, 0);
    const Samples loud = sound_of(40);
    sound.insert(sound.end(), loud.begin(), loud.end());
    // One second of silence after the sound. Untrimmed, the sound lasts about 1.2 s; with silence
    // trimmed, only its 40 pages, 0.2 s, remain. The two expected durations differ for this
    // reason.
    sound.insert(sound.end(), 44100, 0);
    board->decoded = {sound};
    window.set_audio_path(q(file("un.wav").c_str()));
    // The change below must reach the controller while this single analysis is held.
    ASSERT_TRUE(pump_until([&] { return analyses().size() == 1; }));
    switch (GetParam().change) {
        case Change::Option:
            window.set_trim_silence(true);
            break;
        case Change::RecordRead:
            show_record(record_with(1000));
            break;
        case Change::RecordConfirmed:
            // The write reports this record, with 1000 used blocks, as its confirmation. The
            // confirmed record then sets the free time shown.
            board->confirmed = record_with(1000);
            controller->write_sound();
            // A write asked for during the analysis does not start.
            EXPECT_FALSE(window.busy()) << "no write before the analysis ends";
            break;
    }
    // None of the changes ends or restarts the running analysis.
    EXPECT_EQ(window.analysis_text(), q(TEXT_ANALYSING)) << "the analysis still runs";
    slow->open();
    settle_analyses(1);
    if (GetParam().change == Change::RecordConfirmed) {
        // Once the analysis has ended, the same request does start a write. The test waits for the
        // write so that the confirming record is measured.
        controller->write_sound();
        ASSERT_TRUE(window.busy());
        ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    }
    EXPECT_EQ(window.analysis_text(), q(GetParam().line));
    // Every case measures the one decoded sound again rather than decoding it a second time.
    EXPECT_EQ(analyses().size(), 1u) << "decoded once";
}

INSTANTIATE_TEST_SUITE_P(
    Analysis, SameSoundTest,
    ::testing::Values(SameSoundCase{"an option changed", Change::Option,
                                    "Durée sur le bruiteur : 0.2 s · place libre : 119.6 s"},
                      SameSoundCase{"a new reading, with less free memory", Change::RecordRead,
                                    "Durée sur le bruiteur : 1.2 s · place libre : 64.3 s"},
                      SameSoundCase{"the record that confirmed a write", Change::RecordConfirmed,
                                    "Durée sur le bruiteur : 1.2 s · place libre : 64.3 s"}),
    ByWhy{});

// --- What an analysis is given ------------------------------------------

TEST_F(SoundChoiceTest, TheAnalysisDecodesTheWholeSoundWhateverTheOptionsAndTheRecord) {
    show_record(record_with(104));
    board->decoded = {sound_of(10)};
    // Normalize is on before the file is chosen, yet the decode call below still receives it off.
    window.set_normalize(true);
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);

    const auto calls = analyses();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, file("un.wav"));
    EXPECT_FALSE(calls[0].options.normalize) << "the options shape the part, after decoding";
    EXPECT_FALSE(calls[0].options.trim_silence);
    // The decode limit stays at the default even though 104 used blocks leave less room. The part
    // to write is cut from the whole sound afterwards.
    EXPECT_EQ(calls[0].options.max_samples, audio::DEFAULT_MAX_SAMPLES)
        << "a part may lie past the free memory";
    // Decoding receives no record, although one is shown.
    EXPECT_EQ(calls[0].record, std::nullopt);
}

enum class Emptied { PathCleared, ReadingFailed, PathOfNoFile, PathOfAFolder };

struct NothingToSayCase {
    const char* why;
    Emptied how;
    const char* line;  // "" when the line empties
};

class NothingToSayTest : public SoundChoiceTest,
                         public ::testing::WithParamInterface<NothingToSayCase> {};

// The first analysis, of a file that cannot be decoded, is still running
// when the change comes: its refusal must not come back.
TEST_P(NothingToSayTest, TheStaleRefusalDoesNotComeBack) {
    show_record(record_with(104));
    auto slow = std::make_shared<Gate>();
    board->analysis_gates = {slow};
    // The only decode result is a failure, so the first analysis ends in a refusal.
    board->decoded = {fail("MP3 illisible : unsupported feature")};
    window.set_audio_path(q(file("un.wav").c_str()));
    ASSERT_TRUE(pump_until([&] { return analyses().size() == 1; }));

    switch (GetParam().how) {
        case Emptied::PathCleared:
            window.set_audio_path("");
            break;
        case Emptied::ReadingFailed:
            // A failed reading leaves the board detected but with no record. The status prefix is
            // what the test waits on.
            board->info = fail("fin de flux");
            controller->discover_board();
            ASSERT_TRUE(
                pump_until([&] { return window.device_status().startsWith("Détecté mais"); }));
            break;
        case Emptied::PathOfNoFile:
            window.set_audio_path(q(file("nouveau.w").c_str()));
            break;
        case Emptied::PathOfAFolder:
            // The scratch folder exists but is not a file.
            window.set_audio_path(q(folder.path().c_str()));
            break;
    }
    slow->open();
    settle_analyses(1);
    // The final line can be posted after the settled analysis. Waiting until the text leaves
    // TEXT_ANALYSING keeps this check from seeing the interim state.
    ASSERT_TRUE(pump_until([&] { return window.analysis_text() != q(TEXT_ANALYSING); }));

    // A path that names no file says so whether the board was read or not.
    EXPECT_EQ(window.analysis_text(), q(GetParam().line));
    EXPECT_EQ(window.sound_fits(), GetParam().line[0] == '\0');
    // The new path is judged without a decode: a missing file or a folder never reaches the
    // decoder.
    EXPECT_EQ(analyses().size(), 1u) << "nothing more decoded";
}

INSTANTIATE_TEST_SUITE_P(
    Analysis, NothingToSayTest,
    ::testing::Values(
        NothingToSayCase{"the path cleared", Emptied::PathCleared, ""},
        // Not stale: the same file, which no board could take.
        NothingToSayCase{"the board's reading failed", Emptied::ReadingFailed,
                         "MP3 illisible : unsupported feature"},
        NothingToSayCase{"a path that names no file", Emptied::PathOfNoFile, TEXT_NO_SUCH_FILE},
        NothingToSayCase{"a path that names a folder", Emptied::PathOfAFolder, TEXT_NOT_A_FILE}),
    ByWhy{});

// A file that cannot be decoded (a pipe, a text named .wav, a sound past
// the analysis' limit) is the file's own fault, whatever the board: with no
// record shown, the line says why all the same, and nothing can be written.
struct UndecodableCase {
    const char* why;
    std::string error;
    // Analysis tone expected with the error. A pipe is an error, and a sound past the limit is a
    // warning.
    int tone;
};

class UndecodableWithoutRecordTest : public SoundChoiceTest,
                                     public ::testing::WithParamInterface<UndecodableCase> {};

TEST_P(UndecodableWithoutRecordTest, SaysWhyAndCannotBeWritten) {
    const UndecodableCase& c = GetParam();
    // A failed reading leaves no record shown before the file is chosen, so the decode error is
    // judged with no board record.
    board->info = fail("fin de flux");
    controller->discover_board();
    ASSERT_TRUE(pump_until([&] { return window.device_status().startsWith("Détecté mais"); }));
    ASSERT_FALSE(window.info_ready());
    board->decoded = {fail(c.error)};

    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);

    // The line shows the decoder's own message unchanged.
    EXPECT_EQ(window.analysis_text(), QString::fromStdString(c.error));
    EXPECT_EQ(window.analysis_tone(), c.tone);
    EXPECT_FALSE(window.sound_fits()) << "« Écrire le son » stays disabled";
}

INSTANTIATE_TEST_SUITE_P(
    Analysis, UndecodableWithoutRecordTest,
    ::testing::Values(
        UndecodableCase{"a named pipe",
                        "lecture audio : un tube nommé n'est pas un fichier audio",
                        ui::ANALYSIS_ERROR},
        UndecodableCase{"past the analysis' limit",
                        audio::too_long_text(audio::DEFAULT_MAX_SAMPLES), ui::ANALYSIS_WARNING}),
    ByWhy{});

// --- Listening ------------------------------------------------------------

TEST_F(SoundChoiceTest, WithoutAnOutputListeningIsRefusedWithItsReason) {
    show_record(record_with(104));
    board->decoded = {sound_of(10)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    ASSERT_TRUE(window.analysis_text().startsWith("Durée"));

    // speaker->present is left unset here, unlike the listening tests, so no output is available.
    EXPECT_FALSE(window.can_listen());
    EXPECT_EQ(window.listen_hint(), q(TEXT_NO_AUDIO_OUTPUT));
    controller->listen();
    EXPECT_FALSE(window.listening());
    EXPECT_TRUE(board->speaker->played.empty());
    // Refusing to listen leaves the general status untouched.
    EXPECT_EQ(window.status_text(), "Prêt.") << "nothing else fails";
}

TEST_F(SoundChoiceTest, WhatIsHeardIsWhatTheBoardWillPlay) {
    // The speaker must be present before the record is shown, or listening is refused.
    board->speaker->present = true;
    show_record(record_with(104));
    EXPECT_FALSE(window.can_listen()) << "nothing chosen yet";
    // With no sound chosen, the hint stays empty. The output hint appears only when an output is
    // missing.
    EXPECT_EQ(window.listen_hint(), "");
    board->decoded = {sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    ASSERT_TRUE(window.can_listen());

    controller->listen();
    EXPECT_TRUE(window.listening());
    ASSERT_EQ(board->speaker->played.size(), 1u);
    const Samples heard = board->speaker->played[0];
    EXPECT_EQ(heard, audio::board_playback(sound_of(3)));
    // The three trailing samples of the part page are dropped.
    EXPECT_EQ(heard.size(), 3 * audio::PAGE_SAMPLES) << "whole pages only";
    // Sample 0 was 0x0F. Clearing its low four bits shows that the playback keeps only the top 12
    // bits.
    EXPECT_EQ(heard[0] & 0x0F, 0) << "12 bits on top";
}

enum class Stop { PressedAgain, AnotherFile, AnOption, PlayedOut };

struct StopCase {
    const char* why;
    Stop stop;
    // A sound that has played out needs no stop, so that case expects zero.
    int stops;  // asked of the output; a sound that played out needs none
};

class ListeningStopsTest : public SoundChoiceTest,
                           public ::testing::WithParamInterface<StopCase> {};

TEST_P(ListeningStopsTest, ListeningEnds) {
    board->speaker->present = true;
    show_record(record_with(104));
    board->decoded = {sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    controller->listen();
    ASSERT_TRUE(window.listening());

    switch (GetParam().stop) {
        case Stop::PressedAgain:
            controller->listen();
            break;
        case Stop::AnotherFile:
            window.set_audio_path(q(file("deux.wav").c_str()));
            break;
        case Stop::AnOption:
            window.set_normalize(true);
            break;
        case Stop::PlayedOut:
            // Simulates the output reporting the end of playback, as its callback would.
            board->speaker->ended();
            break;
    }
    EXPECT_FALSE(window.listening());
    EXPECT_EQ(board->speaker->stops, GetParam().stops);
    // Each way of ending leaves the single playback: pressing listen again stops and does not
    // restart.
    EXPECT_EQ(board->speaker->played.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Listening, ListeningStopsTest,
                         ::testing::Values(StopCase{"pressed again", Stop::PressedAgain, 1},
                                           StopCase{"another file chosen", Stop::AnotherFile, 1},
                                           StopCase{"an option changed", Stop::AnOption, 1},
                                           StopCase{"the sound played out", Stop::PlayedOut, 0}),
                         ByWhy{});

TEST_F(SoundChoiceTest, WhatPlaysCanBeStoppedWhileTheBoardIsReadAgain) {
    board->speaker->present = true;
    show_record(record_with(104));
    board->decoded = {sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    controller->listen();
    // The next reading fails, so the record goes away while the sound plays.
    board->info = fail("fin de flux");
    controller->discover_board();
    ASSERT_TRUE(pump_until([&] { return window.device_status().startsWith("Détecté mais"); }));

    EXPECT_TRUE(window.listening()) << "a reading does not stop the sound";
    // Listening stays possible because the decoded sound does not depend on a record.
    EXPECT_TRUE(window.can_listen());
    controller->listen();
    EXPECT_FALSE(window.listening());
    EXPECT_EQ(board->speaker->stops, 1);
}

// The record shown goes while the sound is analysed, and no other comes:
// the analysis, which never depends on a record, goes on to be heard.
enum class RecordGone { ReadingFailed, TovexGone };

struct RecordGoneCase {
    const char* why;
    RecordGone how;
};

class RecordGoneTest : public SoundChoiceTest,
                       public ::testing::WithParamInterface<RecordGoneCase> {};

TEST_P(RecordGoneTest, LeavesTheSoundBeingAnalysedToBeHeard) {
    board->speaker->present = true;
    show_record(record_with(104));
    auto slow = std::make_shared<Gate>();
    board->analysis_gates = {slow};
    // A second result is queued only so that an unexpected re-decode would be detected; one call
    // is expected.
    board->decoded = {sound_of(3), sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    ASSERT_TRUE(pump_until([&] { return analyses().size() == 1; }));

    if (GetParam().how == RecordGone::ReadingFailed) {
        board->info = fail("fin de flux");
        controller->discover_board();
        ASSERT_TRUE(pump_until([&] { return window.device_status().startsWith("Détecté mais"); }));
    } else {
        // An empty port list makes discovery lose the board entirely.
        board->ports = std::vector<PortEntry>{};
        controller->discover_board();
        ASSERT_FALSE(window.device_connected());
    }
    slow->open();
    settle_analyses(1);

    const auto calls = analyses();
    ASSERT_EQ(calls.size(), 1u) << "nothing to decode again";
    // The only decode call received no record, so losing the record leaves nothing to decode
    // again.
    EXPECT_FALSE(calls.back().record) << "the sound is decoded whole, whatever the record";
    EXPECT_TRUE(window.can_listen());
    // The line stays empty with no record to measure against, yet the sound can still be heard.
    EXPECT_EQ(window.analysis_text(), "") << "no record to measure the sound against";
}

INSTANTIATE_TEST_SUITE_P(
    Analysis, RecordGoneTest,
    ::testing::Values(RecordGoneCase{"the board's reading failed", RecordGone::ReadingFailed},
                      RecordGoneCase{"the TOVEX is no longer listed", RecordGone::TovexGone}),
    ByWhy{});

TEST_F(SoundChoiceTest, AnOutputThatWillNotStartSaysSo) {
    board->speaker->present = true;
    // The output refuses to start, and its reason must reach the status line.
    board->speaker->play_result = fail("la sortie audio n'a pas pu démarrer");
    show_record(record_with(104));
    board->decoded = {sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    controller->listen();
    EXPECT_FALSE(window.listening());
    EXPECT_EQ(window.status_kind(), 3);
    // The output's reason is shown after the "Erreur : " prefix.
    EXPECT_EQ(window.status_text(), "Erreur : la sortie audio n'a pas pu démarrer");
}

// --- File names that are not UTF-8 -----------------------------------------

// "été.wav" in Latin-1: a name the system allows and the window's text
// cannot hold. Chosen, dropped or named on the command line, it reaches the
// analysis (and so what is heard) and the write byte for byte.
enum class Way { Chosen, Dropped, Named };

class NotUtf8Test : public SoundChoiceTest, public ::testing::WithParamInterface<Way> {};

TEST_P(NotUtf8Test, ReachesTheAnalysisAndTheWriteByteForByte) {
    const std::string latin1 = file("\xE9t\xE9.wav");
    std::ofstream(latin1) << "RIFF";
    show_record(record_with(104));
    board->decoded = {sound_of(3)};
    board->confirmed = record_with(104);
    switch (GetParam()) {
        case Way::Dropped: {
            // Percent-encoding everything but '/' keeps the raw Latin-1 bytes in the URL, so the
            // drop path must decode them back byte for byte.
            const QByteArray encoded =
                "file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/");
            emit window.drop_audio({QUrl::fromEncoded(encoded)});
            break;
        }
        case Way::Chosen:
            // The browse dialog's answer: the raw bytes, which no QString conversion must alter.
            board->chosen_file = latin1;
            controller->browse_audio();
            break;
        case Way::Named:
            // The path arrives as it would from the command line, as a std::string.
            controller->open_audio_file(latin1);
            break;
    }
    settle_analyses(1);
    ASSERT_EQ(analyses().size(), 1u);
    // Compares the decoded path, byte for byte, with the Latin-1 name.
    EXPECT_EQ(analyses().front().path, latin1);
    EXPECT_TRUE(window.sound_fits());

    controller->write_sound();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    std::lock_guard lock(board->mutex);
    ASSERT_TRUE(board->upload_inputs);
    // The write receives the same bytes as the analysis.
    EXPECT_EQ(board->upload_inputs->path, latin1);
}

INSTANTIATE_TEST_SUITE_P(ChosenDroppedOrNamed, NotUtf8Test,
                         ::testing::Values(Way::Chosen, Way::Dropped, Way::Named),
                         [](const auto& info) {
                             // Names each instance by how the file was given.
                             return info.param == Way::Chosen    ? "chosen"
                                    : info.param == Way::Dropped ? "dropped"
                                                                 : "named";
                         });

// A name typed afterwards is the window's own text again.
TEST_F(SoundChoiceTest, ANameTypedAfterAChoiceIsTheOneAnalysed) {
    // A Latin-1 name is chosen first, then replaced by a typed one. The typed name must not be
    // overwritten by the earlier choice.
    std::ofstream(file("\xE9t\xE9.wav")) << "RIFF";
    board->chosen_file = file("\xE9t\xE9.wav");
    controller->browse_audio();
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(2);
    // Two workers: the older one may still be recorded last.
    const auto calls = analyses();
    // The two analyses can be recorded in either order, so the check is only that "un.wav" was
    // analysed.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](const auto& call) { return call.path == file("un.wav"); }));
}

// --- The write ----------------------------------------------------------

TEST_F(SoundChoiceTest, TheWriteCopiesTheOptionsAndTheRecordShownWhenItStarts) {
    const board::BoardInfo shown = record_with(104);
    show_record(shown);
    board->decoded = {sound_of(3)};
    window.set_trim_silence(true);
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    // Holds the upload open so the options can change while the write is in progress.
    board->gate = std::make_shared<Gate>();
    board->confirmed = shown;

    controller->write_sound();
    // These changes come after the write started. The upload must still receive trim on and
    // normalize off.
    window.set_trim_silence(false);
    window.set_normalize(true);
    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));

    std::lock_guard lock(board->mutex);
    ASSERT_TRUE(board->upload_inputs);
    EXPECT_EQ(board->upload_inputs->path, file("un.wav"));
    EXPECT_TRUE(board->upload_inputs->options.trim_silence);
    EXPECT_FALSE(board->upload_inputs->options.normalize);
    // The record shown when the write began is the one the upload received.
    EXPECT_EQ(board->upload_inputs->record, shown);
}

TEST_F(SoundChoiceTest, AWriteWhileTheBoardIsReadAgainDecodesWithoutTheOldRecord) {
    show_record(record_with(104));
    board->decoded = {sound_of(3)};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    // Holds the reading so that no record is on show during the write.
    board->read_gate = std::make_shared<Gate>();
    controller->discover_board();  // reading again: no record on show
    ASSERT_FALSE(window.info_ready());
    controller->write_sound();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    // Releases the held reading only after the write has finished. Releasing it earlier could show
    // a record to the write.
    board->read_gate->open();

    std::lock_guard lock(board->mutex);
    ASSERT_TRUE(board->upload_inputs);
    EXPECT_FALSE(board->upload_inputs->record);
}

TEST_F(SoundChoiceTest, AFileWithoutSoundIsMeasuredAsNothing) {
    show_record(record_with(104));
    // A decode that yields no samples at all.
    board->decoded = {Samples{}};
    window.set_audio_path(q(file("un.wav").c_str()));
    settle_analyses(1);
    EXPECT_EQ(window.analysis_text(), q("Durée sur le bruiteur : 0.1 s · place libre : 119.6 s"))
        << "the blank page alone, as a write would send it";
    EXPECT_EQ(window.sound_seconds(), 0.0) << "no waveform";
    // With nothing decoded, there is nothing to hear even though a line is shown.
    EXPECT_FALSE(window.can_listen());
}

// --- The file changed after its analysis ------------------------------

enum class Afterwards { Deleted, Unreadable, ReplacedByRename, AppendedTo };

struct AfterwardsCase {
    const char* why;
    Afterwards change;
    const char* line;
};

class FileAfterwardsTest : public SoundChoiceTest,
                           public ::testing::WithParamInterface<AfterwardsCase> {
protected:
    // The Unreadable case switches this thread's file uid when run as root. An assertion that
    // fails returns before the test restores it, so TearDown restores it again.
    void TearDown() override {
#ifdef __linux__
        if (::geteuid() == 0)
            ::setfsuid(0);
#endif
    }
};

// What the window analysed, showed and let be heard is the file it writes:
// a file gone, unreadable or changed since is caught before the port
// opens; the line says why, the waveform and the enabled button go, and
// choosing the file again analyses it anew.
TEST_P(FileAfterwardsTest, IsNotWrittenAndTheLineSaysWhy) {
    const std::string path = file("un.wav");
    show_record(record_with(104));
    board->speaker->present = true;
    board->decoded = {sound_of(30)};
    board->confirmed = record_with(104);
    // The file is chosen through browse, so choosing it again later goes through the same path.
    board->chosen_file = path;
    controller->browse_audio();
    settle_analyses(1);
    ASSERT_TRUE(window.sound_fits());
    ASSERT_GT(window.sound_seconds(), 0.0);

    switch (GetParam().change) {
        case Afterwards::Deleted:
            std::filesystem::remove(path);
            break;
        case Afterwards::Unreadable:
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            // Mode 0 alone does not stop root from reading. The folder is opened for traversal and
            // this thread's file-access uid moves away from root, so the open fails.
            if (::geteuid() == 0) {
#ifdef __linux__
                // Root reads anything: this thread checks files as another.
                ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
                ::setfsuid(65534);
#else
                GTEST_SKIP() << "root reads any file";
#endif
            }
            break;
        case Afterwards::ReplacedByRename:
            std::ofstream(file("nouveau.tmp")) << "RIFF, autre son";
            // The rename puts a different file under the same name. The path still exists and is
            // readable.
            std::filesystem::rename(file("nouveau.tmp"), path);
            break;
        case Afterwards::AppendedTo:
            std::ofstream(path, std::ios::app) << " et la suite";
            break;
    }
    // An earlier write's outcome is up, and no longer answers this click.
    window.set_status_kind(ui::STATUS_SUCCESS);
    window.set_status_text(q(TEXT_WRITE_DONE));
    controller->write_sound();
    // Whatever the refused write posts runs here, before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.busy());
    // Checks that no upload call was recorded among the board calls.
    for (const std::string& call : board->seen())
        EXPECT_FALSE(call.starts_with("upload")) << "nothing written";
    // The earlier write's success is cleared back to the initial neutral status rather than left
    // to answer this click.
    EXPECT_EQ(window.status_kind(), ui::STATUS_NEUTRAL);
    EXPECT_EQ(window.status_text(), q(ui::INITIAL_STATUS_TEXT));
    EXPECT_EQ(window.analysis_text(), q(GetParam().line));
    EXPECT_EQ(window.analysis_tone(), ui::ANALYSIS_WARNING);
    EXPECT_FALSE(window.sound_fits()) << "the write stays disabled";
    EXPECT_EQ(window.sound_seconds(), 0.0) << "the waveform goes";
    EXPECT_TRUE(window.waveform().isEmpty());
    EXPECT_FALSE(window.can_listen());

#ifdef __linux__
    // The file uid must be back to root before the file can be made readable and rewritten for the
    // second choice.
    if (::geteuid() == 0)
        ::setfsuid(0);
#endif
    ::chmod(path.c_str(), 0644);
    // Restores a readable file, needed after the Deleted and Unreadable cases.
    std::ofstream(path) << "RIFF";
    // chosen_file still names the same path. Choosing it again must start a new analysis even
    // though the path has not changed.
    controller->browse_audio();
    settle_analyses(2);
    EXPECT_EQ(analyses().size(), 2u) << "the same file chosen again is analysed anew";
    EXPECT_TRUE(window.sound_fits());
    EXPECT_GT(window.sound_seconds(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Write, FileAfterwardsTest,
    ::testing::Values(
        AfterwardsCase{"deleted", Afterwards::Deleted, "Ce fichier n'existe plus."},
        AfterwardsCase{"made unreadable", Afterwards::Unreadable,
                       "Ce fichier n'est plus lisible."},
        AfterwardsCase{"replaced under its name", Afterwards::ReplacedByRename,
                       "Ce fichier a changé depuis son analyse : choisissez-le à nouveau."},
        AfterwardsCase{"changed in place", Afterwards::AppendedTo,
                       "Ce fichier a changé depuis son analyse : choisissez-le à nouveau."}),
    ByWhy{});

// --- The part to write -------------------------------------------------

// 42 free blocks hold 673 pages: 114 579 samples at most, 2.6 s; the part
// ends on its last whole page.
constexpr std::uint32_t USED_LEAVING_42 = 2000;
// 42 free blocks take 114 579 samples at most: 673 whole pages of 170 plus 169. This is the fit
// limit.
constexpr std::size_t FITTING_42 = 673 * 170 + 169;
// Rounded down to whole pages: 673 × 170 = 114 410 samples, about 2.6 s at 44 100 Hz. The
// selection's end lands here.
constexpr std::size_t PAGES_FITTING_42 = 673 * 170;

// Five seconds of a steady sound, none of it silence.
Samples five_seconds() {
    Samples samples(5 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 2 == 0 ? 4000 : -4000);
    return samples;
}

// Each test starts with five seconds decoded against a record leaving 42 free blocks.
class PartTest : public SoundChoiceTest {
protected:
    void SetUp() override {
        SoundChoiceTest::SetUp();
        show_record(record_with(USED_LEAVING_42));
        board->speaker->present = true;
        board->decoded = {five_seconds()};
        window.set_audio_path(q(file("un.wav").c_str()));
        settle_analyses(1);
    }
    // Returns the upload's inputs rather than asserting, since gtest's ASSERT macros need a void
    // function. The record is confirmed again so each write sees the same free space.
    std::optional<AnalysisCall> write() {
        board->confirmed = record_with(USED_LEAVING_42);
        controller->write_sound();
        EXPECT_TRUE(pump_until([&] { return !window.busy(); }));
        std::lock_guard lock(board->mutex);
        return board->upload_inputs;
    }
};

TEST_F(PartTest, ALongerSoundStartsAsTheFirstPartThatFits) {
    EXPECT_EQ(window.sound_seconds(), 5.0);
    EXPECT_EQ(window.selection_start(), 0.0);
    // The selection ends on the last whole page, 114 410 samples.
    EXPECT_EQ(audio::samples_at(window.selection_end()), PAGES_FITTING_42);
    EXPECT_DOUBLE_EQ(window.selection_listed_end(), 2.6) << "Fin − Début is the line's figure";
    EXPECT_EQ(window.analysis_text(), q("Sélection : 2.6 s sur 5.0 s · place libre : 2.6 s"));
    EXPECT_TRUE(window.sound_fits()) << "written, not refused";
    // The fit limit is the raw sample count, 114 579, one short of the next page.
    EXPECT_EQ(audio::samples_at(window.fit_end()), FITTING_42);
    // 220 500 samples in runs of 256 make 862 runs, rounding up. Two int16 values per run give 3
    // 448 bytes.
    EXPECT_EQ(window.waveform().size(),
              static_cast<qsizetype>((5 * 44100 + 255) / 256 * 2 * sizeof(std::int16_t)))
        << "a lowest and a highest sample per run";

    const auto written = write();
    ASSERT_TRUE(written);
    // The written range is the selection, from 0 to 114 410.
    EXPECT_EQ(written->options.range, (audio::SampleRange{0, PAGES_FITTING_42}));
    EXPECT_EQ(written->options.fades, (audio::Fades{0, audio::CUT_FADE_SAMPLES}))
        << "the cut at the end is not on silence: 5 ms against the click";
}

TEST_F(PartTest, MovingTheHandlesMeasuresAnewWithoutDecoding) {
    window.set_selection_start(1.0);
    window.set_selection_end(2.0);
    EXPECT_EQ(window.analysis_text(), q("Sélection : 1.0 s sur 5.0 s · place libre : 2.6 s"));
    // The limit is counted from the start: 44 100 + 114 579.
    EXPECT_EQ(audio::samples_at(window.fit_end()), 44100 + FITTING_42) << "the limit follows";
    window.set_selection_end(5.0);
    // A selection from 1.0 to 5.0 s is 4.0 s, which is more than the 2.6 s free, so the line
    // reports it as too long.
    EXPECT_EQ(window.analysis_text(), "Trop long : 4.0 s pour 2.6 s libres");
    EXPECT_FALSE(window.sound_fits());
    window.set_selection_start(0.0);
    // Moving the start back to 0.0 measures the whole 5.0 s from the decoded samples again.
    EXPECT_EQ(window.analysis_text(), q("Trop long : 5.0 s pour 2.6 s libres"))
        << "the whole sound, measured as before";
    EXPECT_EQ(analyses().size(), 1u) << "decoded once";
}

struct OrderCase {
    const char* why;
    std::vector<std::pair<char, double>> moves;  // 's' the start, 'e' the end, in order
    // Expected « Début » and « Fin » after all the moves, in seconds.
    double kept_start, kept_end;                 // « Début » and « Fin »
};

// Prints the case's why, so failures name the case rather than dumping its fields.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.why;
}

class HandleOrderTest : public PartTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(HandleOrderTest, KeepsTheHandlesInOrderAndInTheSound) {
    // Handles move in the listed order, since each move is clamped against the other handle's
    // position at that moment.
    for (const auto& [handle, seconds] : GetParam().moves) {
        if (handle == 's')
            window.set_selection_start(seconds);
        else
            window.set_selection_end(seconds);
    }
    EXPECT_NEAR(window.selection_start(), GetParam().kept_start, 1e-9);
    EXPECT_NEAR(window.selection_listed_end(), GetParam().kept_end, 1e-9);
    // Whatever the moves, the start never passes the end, and the end never passes the sound.
    EXPECT_LE(window.selection_start(), window.selection_end());
    EXPECT_LE(audio::samples_at(window.selection_end()), five_seconds().size());
}

INSTANTIATE_TEST_SUITE_P(
    Part, HandleOrderTest,
    ::testing::Values(
        OrderCase{"in order", {{'e', 2.0}, {'s', 1.0}}, 1.0, 2.0},
        OrderCase{"a start past the end stops a step before it", {{'e', 2.0}, {'s', 3.0}}, 1.9,
                  2.0},
        OrderCase{"an end before the start stops a step after it", {{'s', 1.0}, {'e', 0.5}}, 1.0,
                  1.1},
        OrderCase{"before the sound", {{'e', 1.0}, {'s', -4.0}}, 0.0, 1.0},
        OrderCase{"past the sound", {{'e', 9.0}, {'s', 4.0}}, 4.0, 5.0}),
    ByWhy{});

TEST_F(PartTest, TheCutFadesGiveWayToLongerFadesAndCanBeTurnedOff) {
    window.set_selection_start(1.0);
    window.set_selection_end(2.0);
    // A 0.5 s fade-out is 22 050 samples at 44 100 Hz.
    window.set_fade_out(0.5);
    auto written = write();
    ASSERT_TRUE(written);
    // 1.0 s from 1.0 s: the 259 whole pages of it.
    EXPECT_EQ(written->options.range, (audio::SampleRange{44100, 44100 + 259 * 170}));
    // The cut at 1.0 s is not on silence, so it gets the cut fade-in. The 22 050-sample fade-out,
    // being longer, replaces the cut fade at the end.
    EXPECT_EQ(written->options.fades, (audio::Fades{audio::CUT_FADE_SAMPLES, 22050}));

    window.set_cut_fades(false);
    written = write();
    ASSERT_TRUE(written);
    // With cut fades off, the fade-in is 0 and only the fade-out given remains.
    EXPECT_EQ(written->options.fades, (audio::Fades{0, 22050})) << "only the fades given";
}

TEST_F(PartTest, WhatIsHeardIsThePartAsTheBoardWillPlayIt) {
    window.set_selection_start(1.0);
    window.set_selection_end(2.0);
    window.set_cut_fades(false);
    // 0.001 s at 44 100 Hz is 44.1 samples, taken as 44 in the fades below.
    window.set_fade_in(0.001);
    controller->listen();
    ASSERT_EQ(board->speaker->played.size(), 1u);
    const Samples whole = five_seconds();
    Samples part(whole.begin() + 44100, whole.begin() + 44100 + 259 * 170);
    // Applies the same 44-sample fade-in to the same 259 pages, so the expected playback is built
    // independently of the controller.
    audio::apply_fades(part, {44, 0});
    EXPECT_EQ(board->speaker->played[0], audio::board_playback(part));

    window.set_selection_end(3.0);
    // Moving a handle stops playback, in the same way that changing an option does.
    EXPECT_FALSE(window.listening()) << "a handle moved stops what plays";
}

}  // namespace
}  // namespace tovexa::app::testing
