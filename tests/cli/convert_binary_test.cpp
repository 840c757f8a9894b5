// `tovexa convert` run as a user runs it: the WAV it writes, standard
// output, and nothing left behind when it fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "scratch_dir.h"
#include "wav_builder.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

// Fixture for running the built binary. Each test gets its own ScratchDir, and inputs are placed
// directly in scratch_. The outputs go into a subfolder, so outputs() lists only what a conversion
// left there.
class ConvertTest : public ::testing::Test {
protected:
    // The folder must exist before any test runs: outputs() iterates it with directory_iterator,
    // which throws on a missing folder.
    void SetUp() override {
        ASSERT_FALSE(scratch_.empty());
        fs::create_directory(output_folder());
    }

    // Puts the binary's path as argv[0] ahead of the given arguments, then hands the run and
    // scratch_ to run_child. The ChildResult carries exit_status, out and err, which the tests
    // compare.
    ChildResult tovexa(std::vector<std::string> arguments) const {
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        return run_child(run, scratch_);
    }
    // Where the outputs go, apart from what the child's run leaves.
    std::string output_folder() const { return scratch_ + "/sorties"; }
    // Sorted because directory order is unspecified, so tests can compare against vectors written
    // in alphabetical order. Hidden names are listed too, such as the ".out.wav." temporaries that
    // the interrupt test looks for.
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(output_folder()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before scratch_ so it is built first: scratch_ is initialised from its path, and
    // swapping the two members would read a ScratchDir not yet constructed.
    ScratchDir scratch_dir_{"tovexa-convert"};
    std::string scratch_ = scratch_dir_.path();
};

// Little-endian 32-bit read at offset `at`; needs at + 3 < bytes.size(). Each char goes through
// uint8_t so a byte above 0x7F does not sign-extend. The top byte is widened to uint32_t before <<
// 24 because a promoted int cannot hold 0x80 << 24. For example, bytes 0x24 0x10 0 0 give 4132.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

// The largest sample magnitude of a WAV with the 44-byte header.
int peak(const std::string& wav) {
    // Walks the samples in pairs after the 44-byte header; a trailing odd byte is skipped by at +
    // 1 < size. abs is taken on int so that -32768 yields 32768 without overflow.
    int top = 0;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                      static_cast<std::uint8_t>(wav[at + 1]) << 8);
        top = std::max(top, std::abs(static_cast<int>(sample)));
    }
    return top;
}

// One m4a fixture is converted twice, once to a file and once to standard output, and the two
// results must match byte for byte.
TEST_F(ConvertTest, WritesMonoSixteenBitWholePagesToAFileOrStandardOutput) {
    const std::string path = output_folder() + "/son.wav";
    const auto converted = tovexa({"convert", AUDIO_FIXTURES "/tone_stereo_48000.m4a", "-o", path});
    EXPECT_EQ(converted.exit_status, 0) << converted.err;
    EXPECT_EQ(converted.out, "");
    EXPECT_EQ(converted.err, "");
    // A lone son.wav shows the output was not left beside a temporary name.
    EXPECT_EQ(outputs(), std::vector<std::string>{"son.wav"}) << "no temporary file is left";

    const std::string wav = read_file(path).value_or("");
    ASSERT_GT(wav.size(), 44u);
    // The 16 bytes of the fmt chunk body, compared whole.
    const std::string pcm_mono_44100_16 = {
        1, 0, 1, 0,  0x44, static_cast<char>(0xAC), 0, 0, static_cast<char>(0x88), 0x58, 1,
        0, 2, 0, 16, 0};
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size field counts everything after the "RIFF" tag and the field itself, hence size
    // - 8.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(wav.substr(20, 16), pcm_mono_44100_16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    // The data chunk holds everything after the 44-byte header. So the header has exactly two
    // chunks, with nothing between fmt and data.
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    // One page is 170 samples of 2 bytes, 340 bytes; a partial page at the end must have been
    // dropped.
    EXPECT_EQ((wav.size() - 44) % (170 * 2), 0u) << "whole pages of 170 samples";
    // wav[44] is the low byte of the first sample. A zero low nibble means the sample keeps only
    // its top 12 bits.
    EXPECT_EQ(wav[44] & 0x0F, 0) << "12 bits on top";

    // Standard output cannot be rewound, yet its RIFF and data sizes must equal the file's. So the
    // lengths have to be known before the first byte is written.
    const auto streamed = tovexa({"convert", AUDIO_FIXTURES "/tone_stereo_48000.m4a", "-o", "-"});
    EXPECT_EQ(streamed.exit_status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, wav) << "the same bytes, lengths included";
}

// The ofstream is a temporary, closed at the end of the statement, so the file is complete before
// the next line reads it. Write failures are not checked.
void write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
    const audio::testing::Bytes file = audio::testing::wav16(samples);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST_F(ConvertTest, TheOptionsReachTheConversion) {
    // Four pages of a quiet square wave, above zero, between silences.
    std::vector<std::int16_t> samples(1000, 0);
    for (int i = 0; i < 4 * 170; ++i)
        samples.push_back(i % 2 == 0 ? 1000 : 500);
    samples.insert(samples.end(), 1000, 0);
    const std::string input = scratch_ + "/calme.wav";
    write_wav(input, samples);

    const std::string plain = output_folder() + "/plain.wav";
    const std::string shaped = output_folder() + "/shaped.wav";
    ASSERT_EQ(tovexa({"convert", input, "-o", plain}).exit_status, 0);
    ASSERT_EQ(tovexa({"convert", input, "--normalize", "--trim-silence", "-o", shaped}).exit_status,
              0);
    const std::string plain_wav = read_file(plain).value_or("");
    const std::string shaped_wav = read_file(shaped).value_or("");
    // 2680 / 170 is 15 pages with 130 samples over. 15 × 340 = 5100 data bytes, and the 130 left
    // over are dropped.
    EXPECT_EQ(plain_wav.size(), 44u + 15 * 340) << "2680 samples make 15 whole pages";
    // 1000 is 0x3E8; clearing its low nibble gives 0x3E0, which is 992. The 500 samples are
    // smaller, so the peak comes from the 1000s.
    EXPECT_EQ(peak(plain_wav), 992) << "1000 with its low 4 bits cleared";
    // Trimming removes both runs of zeros, leaving the 680 non-zero samples: exactly 4 pages.
    EXPECT_EQ(shaped_wav.size(), 44u + 4 * 340) << "the silences cut";
    // Normalising raises the 1000 peak to 32767 (0x7FFF); dropping the low nibble then leaves
    // 0x7FF0.
    EXPECT_EQ(peak(shaped_wav), 0x7FF0) << "32767 with its low 4 bits cleared";
}

// The output is the input under another name: refused before the input is
// read, and the input is left as it was.
TEST_F(ConvertTest, AnOutputThatIsTheInputIsRefused) {
    // The input sits inside the output folder, so outputs() can prove no extra file appeared
    // beside it or its links.
    const std::string input = output_folder() + "/son.wav";
    write_wav(input, std::vector<std::int16_t>(4 * 170, 1000));
    const std::string before = read_file(input).value_or("");
    // A hard link and a relative symlink give the input two more names. Together with "./son.wav"
    // and the plain path, each of the four must be recognised as the same file.
    fs::create_hard_link(input, output_folder() + "/lien_dur.wav");
    fs::create_symlink("son.wav", output_folder() + "/lien.wav");
    for (const std::string& output :
         {input, output_folder() + "/./son.wav", output_folder() + "/lien_dur.wav",
          output_folder() + "/lien.wav"}) {
        const auto converted = tovexa({"convert", input, "-o", output});
        EXPECT_EQ(converted.exit_status, 1) << output;
        EXPECT_EQ(converted.err,
                  "Erreur : la sortie est le fichier à convertir lui-même : il serait écrasé "
                  "avant d'être lu ; choisissez un autre nom de sortie\n")
            << output;
        // Compared after every attempt, so a refusal that came after a partial overwrite would
        // show on the name that caused it.
        EXPECT_EQ(read_file(input).value_or(""), before) << output;
    }
    // Exactly the three names remain: no temporary, and no link replaced by a regular file.
    EXPECT_EQ(outputs(), (std::vector<std::string>{"lien.wav", "lien_dur.wav", "son.wav"}))
        << "no temporary file is left";
}

// A link named as the output stays a link; the file it leads to gets the
// sound, and a file replaced keeps its permissions.
TEST_F(ConvertTest, WritesThroughALinkAndKeepsThePermissions) {
    // The target starts as a small text file with mode 0640. The symlink is relative, so it
    // resolves inside the output folder.
    const std::string target = output_folder() + "/vrai.wav";
    std::ofstream(target) << "ancien";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("vrai.wav", output_folder() + "/lien.wav");
    const auto converted = tovexa(
        {"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", output_folder() + "/lien.wav"});
    ASSERT_EQ(converted.exit_status, 0) << converted.err;
    // Still a symlink afterwards: the WAV went to the file the link leads to, and no file was
    // renamed over the link.
    EXPECT_TRUE(fs::is_symlink(output_folder() + "/lien.wav"));
    EXPECT_EQ(read_file(target).value_or("").substr(0, 4), "RIFF");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The 07777 mask keeps the permission bits, including setuid, setgid and sticky. They must
    // still read 0640 rather than the mode a new file would get.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"lien.wav", "vrai.wav"}));
}

// A file its owner made read-only is kept from being replaced, as cp and a
// shell's redirection keep it: the folder's rights alone would let the
// rename through.
TEST_F(ConvertTest, AReadOnlyOutputIsLeftAsItIs) {
    ChildRun run;
    run.program = TOVEXA_BINARY;
    // As root, a read-only mode stops nothing, so the child runs as uid and gid 65534 instead.
    // That user needs to reach the binary, and needs rights on both folders to create files there.
    if (::geteuid() == 0) {
        // Root writes anything: the rule is the user's, shown as another.
        if (!others_may_run(TOVEXA_BINARY))
            GTEST_SKIP() << "another user cannot reach " << TOVEXA_BINARY;
        run.run_as = std::pair<uid_t, gid_t>{65534, 65534};
        fs::permissions(scratch_, fs::perms::all);
        fs::permissions(output_folder(), fs::perms::all);
    }
    const std::string input = scratch_ + "/son.mp3";
    fs::copy_file(AUDIO_FIXTURES "/tone_mono_44100.mp3", input);
    // The copied input is opened to everyone, so the other user can read it.
    fs::permissions(input, fs::perms::all);
    const std::string kept = output_folder() + "/garde.wav";
    std::ofstream(kept) << "ancien";
    if (run.run_as) {
        // Owned by the user the child runs as, so the read-only mode is that owner's own choice.
        ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
    }
    // Read-only for everyone, while the folder stays writable. A rename over the file would
    // succeed, so only a check by the program can refuse it.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run.argv = {TOVEXA_BINARY, "convert", input, "-o", kept};

    const ChildResult converted = run_child(run, scratch_);

    EXPECT_EQ(converted.exit_status, 1) << converted.err;
    EXPECT_EQ(converted.err, "Erreur : écriture audio : " + kept +
                                 " est protégé en écriture : choisissez un autre nom ou "
                                 "changez ses droits\n");
    // read_file returns an optional. Comparing it to a string is true only when the file was read
    // and still holds "ancien".
    EXPECT_EQ(read_file(kept), "ancien");
    EXPECT_EQ(outputs(), (std::vector<std::string>{"garde.wav"}));
}

// /dev/stdout names standard output whatever it is: a pipe here.
TEST_F(ConvertTest, DevStdoutIsWrittenAsStandardOutput) {
    // A pipe stands for standard output. Its write end is named through /proc/self/fd as the
    // stdout_path for run_child.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ChildRun run;
    run.program = TOVEXA_BINARY;
    run.argv = {TOVEXA_BINARY, "convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o",
                "/dev/stdout"};
    // The test's copy of the write end is closed after the run so read() can reach end of file.
    // While any write end stays open, read() would block.
    run.stdout_path = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
    // The tone's WAV fits in the pipe: read once the child has ended.
    const ChildResult converted = run_child(run, scratch_);
    ::close(pipe_fds[1]);
    std::string wav;
    char buffer[4096];
    // Reads until read() returns 0 at end of file, or -1 on an error.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        wav.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    EXPECT_EQ(converted.exit_status, 0) << converted.err;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

// `convert … -o /dev/stdout >> journal.txt`: the output is the file standard
// output already is, under any of its names; it is written on the open
// descriptor, after what the file held, as `-o -` writes it, never replaced.
TEST_F(ConvertTest, AnOutputThatNamesStandardOutputsFileIsWrittenThroughIt) {
    // journal.txt starts empty. A symlink and a hard link give it two more names, and the run with
    // -o - gives the reference bytes.
    const std::string log = output_folder() + "/journal.txt";
    { std::ofstream(log) << ""; }
    fs::create_symlink("journal.txt", output_folder() + "/lien.txt");
    fs::create_hard_link(log, output_folder() + "/dur.txt");
    const std::string wav =
        tovexa({"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", "-"}).out;
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    // Four names for the file standard output is appended to: two that name descriptor 1, the
    // symlink, and the hard link.
    for (const std::string& output :
         {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), output_folder() + "/lien.txt",
          output_folder() + "/dur.txt"}) {
        { std::ofstream(log) << "avant\n"; }
        struct stat before {};
        ASSERT_EQ(::stat(log.c_str(), &before), 0);
        ChildRun run;
        run.program = TOVEXA_BINARY;
        run.argv = {TOVEXA_BINARY, "convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", output};
        run.stdout_path = log;
        // stdout_appends makes standard output an append to the log, as a shell's >> redirection
        // does.
        run.stdout_appends = true;
        const ChildResult converted = run_child(run, scratch_);
        EXPECT_EQ(converted.exit_status, 0) << output << ": " << converted.err;
        struct stat after {};
        ASSERT_EQ(::stat(log.c_str(), &after), 0);
        // An unchanged inode shows the data went through the open descriptor, not into a new file
        // renamed over the log.
        EXPECT_EQ(after.st_ino, before.st_ino) << output << ": the file was replaced";
        // "avant\n" followed by the WAV bytes shows the output was appended, not written from
        // offset zero.
        EXPECT_EQ(read_file(log).value_or(""), "avant\n" + wav) << output;
        EXPECT_EQ(outputs(), (std::vector<std::string>{"dur.txt", "journal.txt", "lien.txt"}))
            << output;
    }
}

// The temporary file beside a name of the longest legal length must itself
// be a legal name.
TEST_F(ConvertTest, AnOutputNameOfTheLongestLegalLengthIsWritten) {
    // 254 bytes: 127 two-byte characters, so that a cut in the middle of
    // one would leave a name that is not UTF-8.
    std::string name;
    // 125 é, two bytes each, make 250 bytes; ".wav" brings the name to 254 bytes.
    for (int i = 0; i < 125; ++i)
        name += "é";
    name += ".wav";
    // Guards that the chosen name is itself legal on this system before the program is asked to
    // write it.
    ASSERT_LE(name.size(), std::size_t{NAME_MAX});
    const auto converted = tovexa(
        {"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", output_folder() + "/" + name});
    EXPECT_EQ(converted.exit_status, 0) << converted.err;
    // Only the name itself is listed, so the temporary made for it was moved into place, not left
    // behind.
    EXPECT_EQ(outputs(), std::vector<std::string>{name});
}

// The samples of a WAV with the 44-byte header.
std::vector<std::int16_t> samples_of(const std::string& wav) {
    // Same walk as peak(), but keeps each signed sample in order for exact comparison.
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                    static_cast<std::uint8_t>(wav[at + 1]) << 8));
    return samples;
}

TEST_F(ConvertTest, KeepsExactlyThePartAskedForWithItsFades) {
    // Each sample says where it stands: 16 × its index, below full scale.
    std::vector<std::int16_t> samples(2000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(16 * i);
    const std::string input = scratch_ + "/rampe.wav";
    write_wav(input, samples);

    // round(0.01 × 44 100) = 441 up to round(0:00.03 × 44 100) = 1323, not
    // included: 882 samples, 5 whole pages. The fades: round(0.001 × 44 100)
    // = 44 samples in, round(0.002 × 44 100) = 88 out.
    const std::string out = output_folder() + "/part.wav";
    const auto converted = tovexa({"convert", input, "--start", "0.01", "--end", "0:00.03",
                                   "--fade-in", "0.001", "--fade-out", "0.002", "-o", out});
    ASSERT_EQ(converted.exit_status, 0) << converted.err;
    // 850 samples are expected, the 5 whole pages of the 882 cut. The fades are computed over all
    // 882 before the last 32 samples are dropped.
    std::vector<std::int16_t> expected;
    for (std::size_t i = 0; i < 5 * 170; ++i) {
        // The input's own value at this position: sample 441 + i of the ramp.
        double sample = 16.0 * static_cast<double>(441 + i);
        // The fade-in scales by i / 44, so the first output sample is 0 and full level is reached
        // at i = 44.
        if (i < 44)
            sample = std::round(sample * static_cast<double>(i) / 44.0);
        // from_end counts down toward index 881, the cut's last sample. With i at most 849 it
        // never wraps, and at i = 849 it is 32, a factor of 32 / 88.
        if (const std::size_t from_end = 881 - i; from_end < 88)
            sample = std::round(sample * static_cast<double>(from_end) / 88.0);
        // Rounded first, then the low 4 bits are cleared, matching the 12 bits the program keeps.
        expected.push_back(static_cast<std::int16_t>(static_cast<int>(sample) & ~0xF));
    }
    EXPECT_EQ(samples_of(read_file(out).value_or("")), expected);

    // Without fades the cut is exact: its first sample is the 441st.
    const std::string bare = output_folder() + "/bare.wav";
    ASSERT_EQ(tovexa({"convert", input, "--start", "0.01", "-o", bare}).exit_status, 0);
    const auto kept = samples_of(read_file(bare).value_or(""));
    // 2000 - 441 = 1559 samples remain. That is 9 pages of 170 (1530 samples), with 29 dropped.
    ASSERT_EQ(kept.size(), 9u * 170) << "1559 samples to the end make 9 whole pages";
    // 16 × 441 = 7056, a multiple of 16, so the 12-bit cut leaves it exact.
    EXPECT_EQ(kept.front(), 16 * 441);
}

TEST_F(ConvertTest, AStartPastTheSoundIsAUsageError) {
    const std::string input = scratch_ + "/court.wav";
    // 44100 samples: one second of input.
    write_wav(input, std::vector<std::int16_t>(44100, 500));
    const auto result =
        tovexa({"convert", input, "--start", "1:05", "-o", output_folder() + "/x.wav"});
    // "1:05" is read as 65 s. A start past the end is a usage error with status 2, followed by the
    // usage line, and no output file is created.
    EXPECT_EQ(result.exit_status, 2) << result.err;
    EXPECT_EQ(result.err,
              "Erreur : tovexa convert : le début (65.0 s) dépasse la fin du son (1.0 s)\n"
              "Usage : tovexa convert FICHIER -o SORTIE.wav [--normalize] [--trim-silence] "
              "[--start S] [--end S] [--fade-in S] [--fade-out S]\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{});
}

// A copy of the program takes its modules from beside itself only: without
// them it says which folder it looked in, never loading another tree's; and
// a module that another user could have changed is refused.
TEST_F(ConvertTest, ACopiedProgramLoadsOnlyTheModulesBesideIt) {
    const fs::path bin = fs::path(scratch_) / "copie" / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "tovexa";
    std::error_code linked;
    // A hard link is tried first; if that fails, the binary is copied. Either way the program's
    // own path is inside the scratch folder.
    fs::create_hard_link(TOVEXA_BINARY, program, linked);
    if (linked)
        fs::copy_file(TOVEXA_BINARY, program);
    // The module folder is derived from the copy's bin folder and normalised, so it equals the
    // path the error message prints.
    const fs::path folder = (bin / TOVEXA_MODULE_DIR_FROM_PROGRAM).lexically_normal();
    const fs::path module = folder / fs::path(TOVEXA_FFMPEG_MODULE).filename();
    // Each attempt runs the copy with umask 022 and writes to the same son.wav.
    const auto convert = [&] {
        ChildRun run;
        run.program = program;
        run.argv = {program, "convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o",
                    output_folder() + "/son.wav"};
        run.umask = 022;
        return run_child(run, scratch_);
    };

    // No module folder exists yet, so the first run must fail and name the folder it searched.
    ChildResult result = convert();
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.err, "Erreur : décodeur audio indisponible : module " +
                              module.filename().string() + " introuvable (cherché dans " +
                              folder.string() + ") — réinstallez Tovexa\n");

    fs::create_directories(folder);
    fs::copy_file(TOVEXA_FFMPEG_MODULE, module);
    // Group and other write bits are removed from both the folder and the module, leaving them
    // writable by their owner only, so the second run loads the module.
    fs::permissions(folder, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(module, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    result = convert();
    EXPECT_EQ(result.exit_status, 0) << result.err;

    // Only the folder gains write rights for others; the module is unchanged. The earlier son.wav
    // is removed so the third run starts from an empty output folder, as the first did.
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    fs::remove(output_folder() + "/son.wav");
    result = convert();
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.err, "Erreur : décodeur audio indisponible : module " + module.string() +
                              " refusé : son dossier " + folder.string() +
                              " est modifiable par d'autres utilisateurs que son propriétaire — "
                              "réinstallez Tovexa\n");
}

// Every WAV a recorder or an editor writes converts under its .wav name as
// the same bytes named .wave do; what neither reader takes is said in French.
TEST_F(ConvertTest, EveryWavFormConvertsAsUnderAnotherName) {
    // Used only for the cut-short case, truncated to its first 9000 bytes.
    const std::string s16 = read_file(AUDIO_FIXTURES "/tone_stereo_44100_s16.wav").value_or("");
    const std::pair<const char*, std::string> files[] = {
        {"24 bits", read_file(AUDIO_FIXTURES "/tone_mono_48000_s24.wav").value_or("")},
        {"32 bits", read_file(AUDIO_FIXTURES "/tone_mono_44100_s32.wav").value_or("")},
        {"float", read_file(AUDIO_FIXTURES "/tone_stereo_44100_f32.wav").value_or("")},
        {"RF64", read_file(AUDIO_FIXTURES "/tone_mono_44100_rf64.wav").value_or("")},
        {"ADPCM", read_file(AUDIO_FIXTURES "/tone_mono_22050_adpcm_ms.wav").value_or("")},
        {"mu-law", read_file(AUDIO_FIXTURES "/tone_mono_8000_mulaw.wav").value_or("")},
        {"an MP3", read_file(AUDIO_FIXTURES "/tone_mono_44100.mp3").value_or("")},
        {"cut short", s16.substr(0, 9000)},
    };
    // Each form is written under both names. Both conversions must succeed and match, so the .wav
    // name chooses no reader the .wave name would not; an MP3 given a .wav name is among them.
    for (const auto& [why, bytes] : files) {
        // value_or("") turns a missing fixture into an empty string; this guard stops such a case
        // from passing unnoticed.
        ASSERT_GT(bytes.size(), 500u) << why;
        std::ofstream(scratch_ + "/son.wav", std::ios::binary) << bytes;
        std::ofstream(scratch_ + "/son.wave", std::ios::binary) << bytes;
        const auto as_wav = tovexa({"convert", scratch_ + "/son.wav", "-o", "-"});
        const auto as_wave = tovexa({"convert", scratch_ + "/son.wave", "-o", "-"});
        EXPECT_EQ(as_wav.exit_status, 0) << why << ": " << as_wav.err;
        EXPECT_EQ(as_wave.exit_status, 0) << why << ": " << as_wave.err;
        EXPECT_GT(as_wav.out.size(), 44u) << why;
        EXPECT_EQ(as_wav.out, as_wave.out) << why;
    }
    // Text under a .wav name must fail with status 1 and a named reason.
    std::ofstream(scratch_ + "/notes.wav") << "Liste des courses :\n- pain\n";
    const auto text = tovexa({"convert", scratch_ + "/notes.wav", "-o", "-"});
    EXPECT_EQ(text.exit_status, 1);
    EXPECT_EQ(text.err, "Erreur : WAV illisible : pas d'en-tête RIFF\n");
}

// A WAV of `seconds` of silence at 44 100 Hz, mono, 16-bit, sparse on disk,
// with `tone` written at `tone_at` seconds.
void write_long_wav(const std::string& path, std::size_t seconds, std::size_t tone_at = 0,
                    const std::vector<std::int16_t>& tone = {}) {
    // seconds × 44100 × 2 bytes; two hours is 635,040,000 bytes, computed in 64 bits.
    const std::uint64_t data_bytes = std::uint64_t{seconds} * 44100 * 2;
    // The data chunk declares the full length but carries no bytes; the header alone is written
    // here.
    const audio::testing::Bytes header = audio::testing::riff_wave(
        {audio::testing::fmt_chunk({}),
         audio::testing::chunk("data", {}, static_cast<std::int64_t>(data_bytes))});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    // Extending the file fills the data with zeros, which read as silence.
    fs::resize_file(path, header.size() + data_bytes);
    if (!tone.empty()) {
        // Opened for reading and writing so the file is not truncated; the tone overwrites the
        // zeros at its offset.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        // Byte offset of second tone_at: the header size plus tone_at × 88200.
        file.seekp(static_cast<std::streamoff>(header.size() + tone_at * 44100 * 2));
        file.write(reinterpret_cast<const char*>(tone.data()),
                   std::streamsize(tone.size() * sizeof(std::int16_t)));
    }
}

// The first second past the ten-minute limit, and a part deep inside two
// hours: decoding stops at the part's end, so neither the limit nor the
// length of the file stands in the way.
TEST_F(ConvertTest, APartOfAFileLongerThanTenMinutesIsTaken) {
    // 16 × (i % 2000) stays below 32000 and in multiples of 16, so every kept sample must equal
    // the ramp exactly.
    std::vector<std::int16_t> ramp(44100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(16 * (i % 2000));
    struct Row {
        std::size_t seconds;
        std::size_t part_at;
    };
    // An 11-minute file with the part at 0 s, and a two-hour file with the part at 3600 s, where
    // the ramp was written.
    for (const Row row : {Row{11 * 60, 0}, Row{2 * 3600, 3600}}) {
        const std::string input = scratch_ + "/film.wav";
        write_long_wav(input, row.seconds, row.part_at, ramp);
        const std::string out = output_folder() + "/part.wav";
        const auto converted = tovexa({"convert", input, "--start", std::to_string(row.part_at),
                                       "--end", std::to_string(row.part_at + 1), "-o", out});
        ASSERT_EQ(converted.exit_status, 0) << row.seconds << " s: " << converted.err;
        const auto kept = samples_of(read_file(out).value_or(""));
        // 44100 / 170 leaves 259 whole pages, 44030 samples; the last 70 are dropped.
        ASSERT_EQ(kept.size(), 259u * 170) << "44 100 samples make 259 whole pages";
        for (std::size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], ramp[i] & ~0xF) << row.seconds << " s, sample " << i;
    }
}

// Ctrl-C or a `kill` while the output is being written leaves nothing
// beside it: the temporary file of a ten-minute sound is 53 MB.
TEST_F(ConvertTest, AnInterruptedConvertLeavesNoTemporaryFile) {
    const std::string input = scratch_ + "/long.wav";
    // Five minutes: 26,460,000 bytes of data, long enough to be caught while writing.
    write_long_wav(input, 5 * 60);
    // Spawned directly, not through run_child, so the test can signal the child while it runs. Its
    // standard output and error go to /dev/null.
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string out = output_folder() + "/out.wav";
        std::vector<std::string> texts = {TOVEXA_BINARY, "convert", input, "-o", out};
        std::vector<char*> argv;
        // argv points into texts, which must outlive posix_spawn.
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, TOVEXA_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Waits for the temporary file to appear, then interrupts.
        bool seen = false;
        int status = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Polls every 200 µs until the temporary is seen, the child ends (waitpid returns its
        // pid), or 120 s pass.
        while (!seen && std::chrono::steady_clock::now() < give_up &&
               ::waitpid(child, &status, WNOHANG) == 0) {
            for (const std::string& name : outputs())
                seen = seen || name.starts_with(".out.wav.");
            if (!seen)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (seen) {
            ::kill(child, signal);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(seen) << "the temporary file was never seen";
        // The child must end by the signal itself, not by exit(), after its cleanup.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "ended as the signal ends a process";
        EXPECT_EQ(outputs(), std::vector<std::string>{}) << "signal " << signal;
    }
}

// A file size limit (`ulimit -f`) met halfway: a failure said as any other,
// not the end of the process with its temporary file left behind.
TEST_F(ConvertTest, AFileSizeLimitIsAFailureThatLeavesNoFile) {
    const std::string input = scratch_ + "/cinq.wav";
    // Five seconds of data, 441,000 bytes, is well past the 100,000-byte limit set below.
    write_long_wav(input, 5);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered; the hard limit is kept so the old value can be restored. The
    // child inherits the limit across exec.
    const rlimit small{100000, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = tovexa({"convert", input, "-o", output_folder() + "/son.wav"});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Signal 0 means the child was not ended by SIGXFSZ, which by default terminates a process
    // that writes past the limit.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "Erreur : écriture audio : File too large\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{});
}

// One refused run: the arguments before placeholder substitution, the expected exit status, and a
// substring expected in standard error.
struct RefusalCase {
    const char* why;
    std::vector<std::string> arguments;  // {{in}} and {{out}} stand for the paths
    int status;
    std::string err;
};

// Lets gtest show the case's reason instead of the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.why;
}

class ConvertRefusals : public ConvertTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConvertRefusals, LeaveNoFileBehind) {
    // Inputs shared by all cases: text named .mp3, a named pipe, and 169 samples, one short of a
    // page.
    std::ofstream(scratch_ + "/notes.mp3") << "Liste des courses :\n- pain\n";
    ASSERT_EQ(::mkfifo((scratch_ + "/tube.wav").c_str(), 0600), 0);
    write_wav(scratch_ + "/court.wav", std::vector<std::int16_t>(169, 1000));
    std::vector<std::string> arguments;
    for (std::string argument : GetParam().arguments) {
        // substr(6) strips "{{in}}" and substr(7) strips "{{out}}". The rest is joined to the
        // scratch folder or the output folder.
        if (argument.starts_with("{{in}}"))
            argument = scratch_ + "/" + argument.substr(6);
        if (argument.starts_with("{{out}}"))
            argument = output_folder() + "/" + argument.substr(7);
        arguments.push_back(argument);
    }
    const auto result = tovexa(arguments);
    EXPECT_EQ(result.exit_status, GetParam().status) << GetParam().why;
    EXPECT_EQ(result.out, "") << GetParam().why;
    // Matched as a substring, so the decoder's own detail after a fixed prefix may vary.
    EXPECT_NE(result.err.find(GetParam().err), std::string::npos) << GetParam().why << "\n"
                                                                  << result.err;
    // Empty folder: nothing is kept, whether the run failed on input, on output, or on arguments.
    EXPECT_EQ(outputs(), std::vector<std::string>{}) << GetParam().why;
}

// Cases are named by index, case0 through case5, because the reason strings are not valid test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRefusals,
    ::testing::Values(
        RefusalCase{"a file the decoder cannot read",
                    {"convert", "{{in}}notes.mp3", "-o", "{{out}}son.wav"},
                    1,
                    "Erreur : MP3 illisible : "},
        RefusalCase{"a named pipe, refused at once",
                    {"convert", "{{in}}tube.wav", "-o", "{{out}}son.wav"},
                    1,
                    "Erreur : lecture audio : un tube nommé n'est pas un fichier audio\n"},
        RefusalCase{
            "a folder that does not exist",
            {"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", "{{out}}absent/son.wav"},
            1,
            "Erreur : écriture audio : No such file or directory\n"},
        RefusalCase{"a sound shorter than one page",
                    {"convert", "{{in}}court.wav", "-o", "{{out}}son.wav"},
                    1,
                    "Erreur : son vide : rien à écrire\n"},
        RefusalCase{"a device that is full",
                    {"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3", "-o", "/dev/full"},
                    1,
                    "Erreur : écriture audio : No space left on device\n"},
        RefusalCase{"no output named",
                    {"convert", AUDIO_FIXTURES "/tone_mono_44100.mp3"},
                    2,
                    "Erreur : tovexa convert : -o manquant\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::testing
