// `tovexa info|write|format|flash` end to end, against the simulated TOVEX
// whose memory lives in a state file between the runs of one test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "firmware/firmware_image.h"
#include "firmware/firmware_job.h"
#include "firmware_files.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "wav_builder.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

const std::string EMPTY_BOARD =
    "Bruiteur KXV-A4611C98 · 0 son(s)\n"
    "Mémoire : 0.0 s utilisées · 126.0 s disponibles (126 s au total)\n";

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    ChildResult tovexa(std::vector<std::string> arguments) const {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        run.env = {{"TOVEXA_SIMULATOR", scratch_ + "/board.state"}};
        return run_child(run, scratch_);
    }

    std::string state() const { return scratch_ + "/board.state"; }

    ScratchDir scratch_dir_{"tovexa-headless"};

    std::string scratch_ = scratch_dir_.path();
};

// A reader of the progress that goes away (`tovexa flash 2>&1 | head -3`)
// must not stop a flash half-way: the board would be left without firmware.
TEST_F(HeadlessTest, AFlashOutlivesTheReaderOfItsProgress) {
    ChildRun run;
    run.program = TOVEXA_BINARY;
    run.argv = {TOVEXA_BINARY, "flash"};
    run.env = {{"TOVEXA_SIMULATOR", state()}};
    run.stderr_to_closed_pipe = true;
    const ChildResult flash = run_child(run, scratch_);
    EXPECT_EQ(flash.signal, 0);
    EXPECT_EQ(flash.exit_status, 0);
    const auto info = tovexa({"info"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    EXPECT_EQ(info.out, EMPTY_BOARD);
}

// Started with a standard stream closed (`>&-`), the program must not let
// the next file it opens (a trace, the board's state, a port) take its
// number and receive what was meant for the stream.
TEST_F(HeadlessTest, AClosedStandardStreamIsNotTakenByAFile) {
    const std::string trace = scratch_ + "/trace.txt";
    ChildRun info;
    info.program = TOVEXA_BINARY;
    info.argv = {TOVEXA_BINARY, "info", "--trace", trace};
    info.env = {{"TOVEXA_SIMULATOR", state()}};
    info.closed_descriptors = {STDOUT_FILENO};
    const ChildResult shown = run_child(info, scratch_);
    EXPECT_EQ(shown.exit_status, 1) << "what info prints could not be printed";
    EXPECT_EQ(read_file(trace).value_or("").find("Bruiteur"), std::string::npos)
        << read_file(trace).value_or("");

    ChildRun flash = info;
    flash.argv = {TOVEXA_BINARY, "flash"};
    flash.closed_descriptors = {STDERR_FILENO};
    EXPECT_EQ(run_child(flash, scratch_).exit_status, 0);
    EXPECT_EQ(read_file(state()).value_or("").find("Programmation"), std::string::npos)
        << "the progress went into the board's state";
    const auto after = tovexa({"info"});
    EXPECT_EQ(after.exit_status, 0) << after.err;
    EXPECT_EQ(after.out, EMPTY_BOARD);
}

TEST_F(HeadlessTest, WriteFormatAndFlashAreSeenByTheNextRun) {
    auto info = tovexa({"info"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    EXPECT_EQ(info.out, EMPTY_BOARD);

    auto write = tovexa({"write", AUDIO_FIXTURES "/tone_mono_44100.mp3"});
    EXPECT_EQ(write.exit_status, 0) << write.err;
    EXPECT_EQ(write.out, "Son écrit avec succès.\n");
    // The tone's 4 blocks and its blank page, against the empty board.
    EXPECT_TRUE(write.err.starts_with("Durée sur le bruiteur : 0.3 s · place libre : 126.0 s\n"))
        << write.err;
    EXPECT_NE(write.err.find("100 %\n"), std::string::npos) << write.err;

    info = tovexa({"info"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    // The board keeps the first 16 bytes of the name.
    EXPECT_NE(info.out.find("· 1 son(s)\n"), std::string::npos) << info.out;
    // Listed as long as the write measured it, and as the memory it uses.
    EXPECT_NE(info.out.find("\ntone_mono_44100.  ·  0.3 s\n"), std::string::npos) << info.out;

    auto flash = tovexa({"flash"});
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    for (int k = 1; k <= 9; ++k) {
        const std::string step = "Programmation " + std::to_string(k) + "/9…\n";
        EXPECT_NE(flash.err.find(step), std::string::npos) << flash.err;
    }
    EXPECT_EQ(flash.out, "Programmation terminée avec succès.\n");

    auto format = tovexa({"format", "--yes"});
    EXPECT_EQ(format.exit_status, 0) << format.err;
    EXPECT_EQ(tovexa({"info"}).out, EMPTY_BOARD);
}

TEST_F(HeadlessTest, WriteTakesTheConversionOptions) {
    // Twenty pages of sound between two seconds of silence: 33 blocks of
    // the board's memory as it is, one and a part once the silence is cut.
    std::vector<std::int16_t> samples(44100, 0);
    samples.insert(samples.end(), 20 * 170, 1000);
    samples.insert(samples.end(), 44100, 0);
    const audio::testing::Bytes file = audio::testing::wav16(samples);
    const std::string path = scratch_ + "/calme.wav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    auto write = tovexa({"write", path, "--trim-silence", "--normalize"});
    EXPECT_EQ(write.exit_status, 0) << write.err;
    const auto info = tovexa({"info"});
    EXPECT_NE(info.out.find("\ncalme.wav  ·  0.1 s\n"), std::string::npos) << info.out;
}

// Shorter than one page, or silence trimmed to nothing: no page to write,
// and no place on the board taken for it.
TEST_F(HeadlessTest, AnEmptySoundIsNeverWritten) {
    struct Row {
        const char* why;
        std::vector<std::int16_t> samples;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"shorter than one page", std::vector<std::int16_t>(169, 1000), {}},
        {"silence trimmed to nothing", std::vector<std::int16_t>(44100, 0), {"--trim-silence"}},
    };
    for (const Row& row : rows) {
        const audio::testing::Bytes file = audio::testing::wav16(row.samples);
        const std::string path = scratch_ + "/court.wav";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        std::vector<std::string> arguments = {"write", path};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const auto write = tovexa(arguments);
        EXPECT_EQ(write.exit_status, 1) << row.why;
        EXPECT_EQ(write.err, "Erreur : son vide : rien à écrire\n") << row.why;
        EXPECT_EQ(tovexa({"info"}).out, EMPTY_BOARD) << row.why;
    }
}

// Whatever the verb printed, a standard output that could not take it all
// fails the run, said once on standard error.
TEST_F(HeadlessTest, AStandardOutputThatCannotBeWrittenIsAFailure) {
    const std::vector<std::vector<std::string>> runs = {
        {"info"},           {"info", "--json"},    {"info", "--all"}, {"format", "--yes"},
        {"info", "--help"}, {"convert", "--help"}, {"--help"},        {"--version"},
    };
    for (const auto& arguments : runs) {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        run.env = {{"TOVEXA_SIMULATOR", state()}};
        run.stdout_path = "/dev/full";
        const ChildResult result = run_child(run, scratch_);
        EXPECT_EQ(result.exit_status, 1) << arguments.front() << " " << arguments.back();
        EXPECT_TRUE(result.err.ends_with(
            "Erreur : la sortie standard n'a pas pu être écrite entièrement\n"))
            << arguments.front() << " " << arguments.back() << ":\n"
            << result.err;
    }
}

// 200 s of sound, past the board's 126 s of free memory: a part of it may
// still be written, decoded past the free memory.
TEST_F(HeadlessTest, WritesThePartAskedForOfASoundLongerThanTheFreeMemory) {
    std::vector<std::int16_t> samples(200 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 4000 * 4);
    const audio::testing::Bytes file = audio::testing::wav16(samples);
    const std::string path = scratch_ + "/film.wav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    auto whole = tovexa({"write", path});
    EXPECT_EQ(whole.exit_status, 1);
    EXPECT_NE(whole.err.find("Erreur : son trop long : dépasse les 126.0 s libres"),
              std::string::npos)
        << whole.err;

    auto past = tovexa({"write", path, "--start", "250"});
    EXPECT_EQ(past.exit_status, 2);
    EXPECT_TRUE(past.err.starts_with(
        "Erreur : tovexa write : le début (250.0 s) dépasse la fin du son (200.0 s)\nUsage : "))
        << past.err;

    auto part = tovexa({"write", path, "--start", "150", "--end", "2:40"});
    EXPECT_EQ(part.exit_status, 0) << part.err;
    // 441 000 samples: 2594 pages and the blank one, 162 blocks.
    EXPECT_TRUE(part.err.starts_with("Durée sur le bruiteur : 10.0 s · place libre : 126.0 s\n"))
        << part.err;
    const auto info = tovexa({"info"});
    EXPECT_NE(info.out.find("· 1 son(s)\n"), std::string::npos) << info.out;
}

TEST_F(HeadlessTest, JsonCarriesTheRecord) {
    auto info = tovexa({"info", "--json"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    for (const char* field :
         {"\"serial\": \"KXV-A4611C98\"", "\"total_blocks\": 2042", "\"used_blocks\": 0",
          "\"sounds\": [\n    ]", "\"port\": \"/dev/cu.wchusbserial-tovexa-simulated\""}) {
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;
    }
}

// Names come from the board: a control character or an escape sequence in
// one is shown escaped, one line per sound, and in JSON as JSON escapes it.
TEST_F(HeadlessTest, StoredNamesAreEscapedWhereverTheyArePrinted) {
    {
        sim::SimulatedBoard prepared(state());  // saves every change
        ASSERT_TRUE(prepared.store_sound(
            sim::StoredSound{"a\x1b[31mrouge\nx", 4 * 4096, 0, 0x21, 1, 2, 26, 3}));
        ASSERT_TRUE(
            prepared.store_sound(sim::StoredSound{"\x9b"
                                                  "2Jfin",
                                                  4 * 4096, 0, 0x21, 1, 2, 26, 3}));
    }
    const auto info = tovexa({"info"});
    EXPECT_EQ(info.exit_status, 0) << info.err;
    EXPECT_NE(info.out.find("\na\\u{1b}[31mrouge\\u{a}x  ·  0.2 s\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\n\\u{9b}2Jfin  ·  0.2 s\n"), std::string::npos) << info.out;
    EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 4) << "one line per sound";

    const auto json = tovexa({"info", "--json"});
    EXPECT_EQ(json.exit_status, 0) << json.err;
    EXPECT_NE(json.out.find("\"name\": \"a\\u001b[31mrouge\\nx\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"name\": \"\\u009b2Jfin\""), std::string::npos) << json.out;
    for (const std::string& printed : {info.out, json.out}) {
        EXPECT_EQ(printed.find('\x1b'), std::string::npos);
        EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos);
    }
}

// With --json, a failure prints JSON too: the board's port and the error,
// as a failing board among several does.
TEST_F(HeadlessTest, JsonIsPrintedForAFailureToo) {
    {
        sim::SimulatedBoard prepared(state());  // saves every change
        prepared.edit_flash(
            [](sim::Bytes& flash) { std::fill(flash.begin(), flash.begin() + 1024, 0xFF); });
    }
    const auto failed = tovexa({"info", "--json"});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(failed.out,
              "{\n"
              "    \"error\": \"Le bruiteur attend son firmware (programmation interrompue ?) — "
              "programmez-le : tovexa flash\",\n"
              "    \"port\": \"/dev/cu.wchusbserial-tovexa-simulated\"\n"
              "}\n");
    EXPECT_TRUE(failed.err.starts_with("Erreur : Le bruiteur attend son firmware")) << failed.err;

    // No board at all: no port to name.
    ChildRun alone;
    alone.program = TOVEXA_BINARY;
    alone.argv = {TOVEXA_BINARY, "info", "--json"};
    alone.env = {{"TOVEXA_SIMULATOR", std::nullopt}};
    const ChildResult none = run_child(alone, scratch_);
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_TRUE(none.out.starts_with("{\n    \"error\": \"Aucun bruiteur Ravelle ")) << none.out;
    EXPECT_TRUE(none.out.ends_with("\",\n    \"port\": null\n}\n")) << none.out;
}

// The command line has no « Détecter » button: it says what to run instead.
TEST_F(HeadlessTest, WithoutABoardTheRemedyIsTheCommandLines) {
    ChildRun run;
    run.program = TOVEXA_BINARY;
    run.argv = {TOVEXA_BINARY, "info"};
    run.env = {{"TOVEXA_SIMULATOR", std::nullopt}};
    const ChildResult result = run_child(run, scratch_);
    EXPECT_EQ(result.exit_status, 1);
    if (result.err.starts_with("Erreur : Aucun bruiteur Ravelle identifié"))
        GTEST_SKIP() << "this machine has USB serial ports: " << result.err;
    EXPECT_EQ(result.err,
              "Erreur : Aucun bruiteur Ravelle détecté. Branchez le TOVEX, puis relancez ; s'il "
              "reste introuvable : tovexa doctor\n");
}

TEST_F(HeadlessTest, DoctorFindsTheSimulatedTovexUsable) {
    const auto doctor = tovexa({"doctor"});
    EXPECT_EQ(doctor.exit_status, 0) << doctor.out;
    EXPECT_EQ(doctor.err, "");
    EXPECT_NE(doctor.out.find("OK : TOVEX identifié(s) : 1 — Tovexa utilisera "
                              "/dev/cu.wchusbserial-tovexa-simulated.\n"),
              std::string::npos)
        << doctor.out;
    EXPECT_TRUE(
        doctor.out.ends_with("OK : Ouverture de /dev/cu.wchusbserial-tovexa-simulated "
                             "réussie : Tovexa peut s'en servir.\n"))
        << doctor.out;
}

// A flash cut off after its erase leaves the board in its bootloader: info
// and doctor say so and what to do, and a flash gives the board back.
TEST_F(HeadlessTest, ABoardLeftInItsBootloaderIsToldAndFlashedBack) {
    {
        sim::SimulatedBoard prepared(state());  // saves every change
        prepared.edit_flash(
            [](sim::Bytes& flash) { std::fill(flash.begin(), flash.begin() + 1024, 0xFF); });
    }
    const std::string waiting =
        "Le bruiteur attend son firmware (programmation interrompue ?) — programmez-le : "
        "tovexa flash";

    const auto info = tovexa({"info"});
    EXPECT_EQ(info.exit_status, 1);
    EXPECT_EQ(info.err, "Erreur : " + waiting + "\n");
    EXPECT_EQ(info.out, "");

    const auto doctor = tovexa({"doctor"});
    EXPECT_EQ(doctor.exit_status, 1);
    EXPECT_TRUE(doctor.out.ends_with("PROBLÈME : " + waiting + "\n")) << doctor.out;
    EXPECT_EQ(doctor.err, "Erreur : " + waiting + "\n");

    const auto flash = tovexa({"flash"});
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    const auto after = tovexa({"info"});
    EXPECT_EQ(after.exit_status, 0) << after.err;
    EXPECT_EQ(after.out, EMPTY_BOARD);
}

// A time the sound cannot give is refused with both lengths, for write and
// convert alike, before any board is touched or any file written.
TEST_F(HeadlessTest, ATimeLongerThanTheSoundSaysSo) {
    const audio::testing::Bytes file = audio::testing::wav16(std::vector<std::int16_t>(44100, 900));
    const std::string path = scratch_ + "/une_seconde.wav";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    struct Row {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const Row rows[] = {
        {{"write", path, "--fade-in", "90000"},
         "le fondu d'entrée (90000.0 s) est plus long que le son (1.0 s)"},
        {{"convert", path, "-o", scratch_ + "/x.wav", "--fade-in", "90000"},
         "le fondu d'entrée (90000.0 s) est plus long que le son (1.0 s)"},
        {{"write", path, "--end", "0.5", "--fade-out", "0.6"},
         "le fondu de sortie (0.6 s) est plus long que le son (0.5 s)"},
        {{"convert", path, "-o", scratch_ + "/x.wav", "--start", "90000"},
         "le début (90000.0 s) dépasse la fin du son (1.0 s)"},
    };
    for (const Row& row : rows) {
        const auto result = tovexa(row.arguments);
        const std::string verb = row.arguments.front();
        EXPECT_EQ(result.exit_status, 2) << row.reason;
        EXPECT_TRUE(result.err.starts_with("Erreur : tovexa " + verb + " : " + row.reason +
                                           "\nUsage : tovexa " + verb))
            << result.err;
        EXPECT_EQ(result.out, "") << row.reason;
        EXPECT_FALSE(fs::exists(scratch_ + "/x.wav")) << row.reason;
    }
    EXPECT_EQ(tovexa({"info"}).out, EMPTY_BOARD) << "nothing was written";
}

struct FailureCase {
    const char* why;
    std::vector<std::string> arguments;
    int status;
    std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.why;
}

class HeadlessFailures : public HeadlessTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HeadlessFailures, SayWhatWentWrongOnStandardError) {
    const auto result = tovexa(GetParam().arguments);
    EXPECT_EQ(result.exit_status, GetParam().status) << GetParam().why;
    EXPECT_TRUE(result.err.starts_with("Erreur : ")) << GetParam().why << "\n" << result.err;
    EXPECT_NE(result.err.find(GetParam().err), std::string::npos) << GetParam().why << "\n"
                                                                  << result.err;
    EXPECT_EQ(result.out, "") << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessFailures,
    ::testing::Values(
        FailureCase{"format wants a confirmation", {"format"}, 2, "relancez avec --yes"},
        FailureCase{"unknown option", {"info", "--verbose"}, 2, "Usage : tovexa info"},
        FailureCase{"write needs a file", {"write"}, 2, "Usage : tovexa write FICHIER"},
        FailureCase{"--port needs a value", {"flash", "--port"}, 2, "Usage : tovexa flash"},
        FailureCase{"format's refusal is a usage error like the others",
                    {"format"},
                    2,
                    "Erreur : tovexa format : le formatage efface définitivement"},
        FailureCase{"a file that cannot be read",
                    {"write", "/nonexistent/son.wav"},
                    1,
                    "Erreur : lecture audio : No such file or directory\n"},
        FailureCase{"a port that does not exist, after every attempt",
                    {"info", "--port", "/dev/tovexa-no-such-port"},
                    1,
                    "Erreur : ouverture /dev/tovexa-no-such-port échouée: No such file or "
                    "directory — le TOVEX a été débranché ?\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ListingFault {
    const char* faults;
    std::string err;
};

void PrintTo(const ListingFault& c, std::ostream* os) {
    *os << c.faults;
}

class ListingFaults : public HeadlessTest, public ::testing::WithParamInterface<ListingFault> {};

// A board that holds a sound but does not list it: `info` says the listing
// failed, in its lines and in JSON, never « 0 son(s) ».
TEST_P(ListingFaults, AreNoEmptyBoard) {
    {
        sim::SimulatedBoard prepared(state());  // saves every change
        ASSERT_TRUE(prepared.store_sound(
            sim::StoredSound{"gardé.wav", 4 * sim::SIM_BLOCK_BYTES, 0, 0x21, 1, 2, 26, 3}));
    }
    for (const bool json : {false, true}) {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY, "info"};
        if (json)
            run.argv.push_back("--json");
        run.env = {{"TOVEXA_SIMULATOR", state()},
                   {"TOVEXA_SIMULATOR_FAULTS", std::string(GetParam().faults)}};
        const ChildResult info = run_child(run, scratch_);
        EXPECT_EQ(info.exit_status, 1) << info.out;
        EXPECT_EQ(info.err, "Erreur : " + GetParam().err + "\n");
        EXPECT_EQ(info.out.find("son(s)"), std::string::npos) << info.out;
        EXPECT_EQ(info.out.find("\"sounds\""), std::string::npos) << info.out;
        if (json) {
            EXPECT_NE(info.out.find("\"error\": \"" + GetParam().err + "\""), std::string::npos)
                << info.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingFaults,
    ::testing::Values(ListingFault{"refuse=listing",
                                   "le bruiteur a répondu à la liste des sons par autre chose "
                                   "qu'une entrée (1 octet au lieu de 29)"},
                      ListingFault{"endless-list",
                                   "liste des sons interminable : plus de 256 entrées"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct RefusalCase {
    const char* why;
    std::vector<sim::StoredSound> stored;
    std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.why;
}

class WriteRefusals : public HeadlessTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriteRefusals, LeaveTheBoardAsItWas) {
    sim::SimulatedBoard prepared(state());  // saves every change
    for (const auto& sound : GetParam().stored)
        ASSERT_TRUE(prepared.store_sound(sound));

    const auto write = tovexa({"write", AUDIO_FIXTURES "/tone_mono_44100.mp3"});
    EXPECT_EQ(write.exit_status, 1) << GetParam().why;
    EXPECT_EQ(write.out, "") << GetParam().why;
    EXPECT_NE(write.err.find(GetParam().err), std::string::npos) << GetParam().why << "\n"
                                                                 << write.err;
    EXPECT_EQ(write.err.find(" %\n"), std::string::npos) << "no page sent\n" << write.err;
    EXPECT_EQ(write.err.find("Écriture du son…"), std::string::npos)
        << "refused before the write starts\n"
        << write.err;

    sim::SimulatedBoard after;
    ASSERT_TRUE(after.load(state()));
    EXPECT_EQ(after.sounds(), prepared.sounds()) << GetParam().why;
}

sim::StoredSound sound(std::string name, std::uint32_t blocks) {
    return sim::StoredSound{std::move(name), blocks * sim::SIM_BLOCK_BYTES, 0, 0x21, 1, 2, 26, 3};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRefusals,
    ::testing::Values(
        RefusalCase{"a fourth sound",
                    {sound("un.wav", 10), sound("deux.wav", 10), sound("trois.wav", 10)},
                    "Erreur : 3 sons maximum atteint — formatez la mémoire pour en ajouter "
                    "d'autres.\n"},
        // The tone and its blank page take 5 blocks, for 1 left: its
        // decoding stops where it can no longer fit.
        // No room at all: the limit of three sounds is what the user can act on.
        RefusalCase{"three sounds filling the memory",
                    {sound("un.wav", 1000), sound("deux.wav", 1000),
                     sound("trois.wav", sim::SIM_TOTAL_BLOCKS - 2000)},
                    "Erreur : 3 sons maximum atteint — formatez la mémoire pour en ajouter "
                    "d'autres.\n"},
        RefusalCase{"longer than the free memory",
                    {sound("long.wav", sim::SIM_TOTAL_BLOCKS - 1)},
                    "Erreur : son trop long : dépasse les 0.1 s libres\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The maker's file at run time: named by its size and CRC-32, written and
// compared unit by unit, and found on the board by the next run.
TEST_F(HeadlessTest, FlashesAChosenImage) {
    const TempFile image(two_unit_image());
    const auto flash = tovexa({"flash", "--image", image.path()});
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    EXPECT_TRUE(flash.err.starts_with("Fichier choisi : " + image.path() + " — ")) << flash.err;
    EXPECT_NE(flash.err.find("\nProgrammation 1/2…\nProgrammation 2/2…\n"), std::string::npos)
        << flash.err;
    EXPECT_EQ(flash.out, "Programmation terminée avec succès.\n");

    sim::SimulatedBoard after;
    ASSERT_TRUE(after.load(state()));
    EXPECT_EQ(after.flash()[0x400], 1) << "the chosen image, not the built-in one";
    EXPECT_EQ(tovexa({"info"}).exit_status, 0) << "the board starts its application";
}

TEST_F(HeadlessTest, AReadProtectedImageIsSaidSoAndComparedWhole) {
    const TempFile image(two_unit_image(firmware::CRP1));
    const TempFile trace("");
    const auto flash = tovexa({"flash", "--image", image.path(), "--trace", trace.path()});
    EXPECT_EQ(flash.exit_status, 0) << flash.err;
    EXPECT_NE(flash.err.find(std::string(firmware::TEXT_READ_PROTECTED) + "\nProgrammation 1/2…\n"),
              std::string::npos)
        << flash.err;
    const auto wire = read_file(trace.path());
    ASSERT_TRUE(wire);
    EXPECT_NE(wire->find("M 512 268436480 512"), std::string::npos)
        << "the unit with the protection word is compared";
    // The board now starts protected: the flash restarts it once after the
    // erase, and writes the image again.
    const auto again = tovexa({"flash", "--image", image.path()});
    EXPECT_EQ(again.exit_status, 0) << again.err;
}

// Refused before the port is opened: the board keeps its flash.
TEST_F(HeadlessTest, RefusedImagesLeaveTheBoardUntouched) {
    sim::SimulatedBoard prepared(state());
    ASSERT_TRUE(prepared.acquire_port()) << "opening the board writes its first state";
    prepared.release_port();
    auto refusals = refused_images();
    refusals.push_back(
        {"a file that is not there", "", "lecture du firmware : No such file or directory"});
    for (const RefusedImage& refused : refusals) {
        const TempFile image(refused.text);
        const std::string path = refused.text.empty() ? "/nonexistent/maker.hex" : image.path();
        const auto flash = tovexa({"flash", "--image", path});
        EXPECT_EQ(flash.exit_status, 1) << refused.why;
        // Refused before anything else: no image line, no opening of the port.
        EXPECT_EQ(flash.err, "Erreur : " + refused.error + "\n") << refused.why;
        EXPECT_EQ(flash.out, "");
        sim::SimulatedBoard after;
        ASSERT_TRUE(after.load(state()));
        EXPECT_TRUE(after.flash() == prepared.flash()) << refused.why;
    }
}

TEST_F(HeadlessTest, TheStandInGoesOnlyToTheSimulatedBoard) {
    if (!firmware::firmware_is_standin())
        GTEST_SKIP() << "the maker's firmware is embedded";
    const auto refused = tovexa({"flash", "--port", "/dev/tovexa-no-such-port"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_TRUE(refused.err.ends_with(
        std::string("\nErreur : programmation refusée sur /dev/tovexa-no-such-port. ") +
        firmware::TEXT_STANDIN + "\n"))
        << refused.err;
    // The simulated board's own port takes it: WriteFormatAndFlashAreSeenByTheNextRun.
}

}  // namespace
}  // namespace tovexa::testing
