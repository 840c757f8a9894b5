/*
 * Tests the path from a file name or bytes to 16-bit mono samples. The extension taken from a path
 * decides whether the WAV reader or the general decoder is tried. The tests check that both roads
 * give the same samples, that WAV forms the WAV reader refuses still decode under a .wav name, and
 * which French error texts come back. They also drive FileSource on a file that reports no size,
 * and pass ConversionOptions (abandon callback, max_samples, range) through decode_audio_bytes and
 * decode_audio_part. FileRoads gives each test its own scratch directory, created in SetUp and
 * removed in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "audio/audio_file.h"
#include "audio/decode_audio_file.h"
#include "audio/file_extension.h"
#include "audio/sound_pages.h"
#include "audio_samples.h"
#include "common/file_bytes.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using namespace testing;
using Samples = std::vector<std::int16_t>;

// One table row: a path and the extension expected from it, where nullopt means the path has no
// extension; why labels the row in failure output.
struct ExtensionCase {
    const char* why;
    std::string path;
    std::optional<std::string> extension;
};

// GoogleTest calls this to print a parameter, so a failing row is shown by its why text instead of
// a dump of its bytes.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.why;
}

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTable, FollowsTheLastDotOfTheLastComponent) {
    // The rows fix the rule: trailing slashes and trailing "." components are skipped, a leading
    // dot alone marks a hidden name, ".." and "/" give nothing, case is kept, and a name that is
    // not valid UTF-8 gives no extension.
    EXPECT_EQ(audio_file_extension(GetParam().path), GetParam().extension) << GetParam().why;
}

// Test names are built from the row index because the why texts hold spaces and punctuation, which
// GoogleTest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionTable,
    ::testing::Values(ExtensionCase{"plain", "/home/a/son.wav", "wav"},
                      ExtensionCase{"case is kept", "SON.WAV", "WAV"},
                      ExtensionCase{"the last dot counts", "a/b.tar.gz", "gz"},
                      ExtensionCase{"a leading dot is a hidden name", "dir/.wav", std::nullopt},
                      ExtensionCase{"a dot after the leading one counts", ".son.wav", "wav"},
                      ExtensionCase{"no dot", "dir/sound", std::nullopt},
                      ExtensionCase{"a dot in a directory only", "a.wav/sound", std::nullopt},
                      ExtensionCase{"a trailing dot gives an empty extension", "son.", ""},
                      ExtensionCase{"trailing slashes do not count", "a/son.mp3/", "mp3"},
                      ExtensionCase{"a trailing . component does not count", "a/son.mp3/.", "mp3"},
                      ExtensionCase{"..", "a/..", std::nullopt},
                      ExtensionCase{"root has no component", "/", std::nullopt},
                      ExtensionCase{"empty path", "", std::nullopt},
                      ExtensionCase{"not UTF-8", "son.w\xE9v", std::nullopt},
                      ExtensionCase{"UTF-8 is kept", "son.\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The match is on exactly three letters, folded in ASCII only: a longer or shorter name, or one
// with a letter outside ASCII, is refused.
TEST(WavRoad, ExactlyThreeLettersInAnyAsciiCase) {
    for (const char* yes : {"wav", "WAV", "Wav", "wAV"}) {
        EXPECT_TRUE(takes_wav_reader(std::string_view(yes))) << yes;
    }
    for (const char* no : {"wave", "wa", "", "w\xC3\xA1v", "mp3"}) {
        EXPECT_FALSE(takes_wav_reader(std::string_view(no))) << no;
    }
    // A path without an extension never counts as a WAV name.
    EXPECT_FALSE(takes_wav_reader(std::nullopt));
}

// 24-bit samples tell the roads apart: the WAV reader refuses them, the
// general decoder reads them.
const Bytes kTwentyFourBit =
    riff_wave({fmt_chunk({PCM, 1, 44100, 24}), chunk("data", {0x00, 0x00, 0x40, 0, 0, 0xC0})});
// Full-scale 8-bit samples are as loud on both roads.
const Bytes kEightBit =
    riff_wave({fmt_chunk({PCM, 1, 44100, 8}), chunk("data", {0x00, 0x80, 0xFF})});
// kEightBit must decode to these values under every name, so both roads scale 8-bit samples the
// same way.
const Samples kLoud = {-32768, 0, 32512};

// Each test writes its files into a directory named after itself under GoogleTest's temporary
// directory, so tests never see each other's files.
class FileRoads : public ::testing::Test {
protected:
    // Initialised when the fixture is built, which GoogleTest does once per test, so
    // current_test_info already names the running test.
    std::filesystem::path dir_ = std::filesystem::path(::testing::TempDir()) /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the bytes in binary mode and returns the full path. The temporary stream is flushed
    // and closed at the end of its statement, before the caller reads the file.
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
};

TEST_F(FileRoads, TheNameChoosesTheReaderAndEitherReadsWhatTheOtherTakes) {
    // The names cover an upper-case WAV, .wave, no extension, and a hidden ".wav" that the
    // extension table treats as having no extension. The 24-bit bytes are refused by the WAV
    // reader, so under a WAV name they must still reach the general decoder.
    for (const char* name : {"SON.WAV", "son.wav", "sound.wave", "sound", ".wav"}) {
        auto wide = decode_audio_file(write(name, kTwentyFourBit));
        ASSERT_TRUE(wide.ok()) << name << ": " << wide.error();
        EXPECT_EQ(*wide, (Samples{16384, -16384})) << name;
        auto eight = decode_audio_file(write(name, kEightBit));
        ASSERT_TRUE(eight.ok()) << name << ": " << eight.error();
        EXPECT_EQ(*eight, kLoud) << name << ": 8-bit samples as loud on either road";
    }
}

// What recorders and editors write and our reader does not take is read as
// it would be under any other name: the general decoder has it.
struct OtherWavCase {
    const char* why;
    Bytes file;
};

void PrintTo(const OtherWavCase& c, std::ostream* os) {
    *os << c.why;
}

// Takes its copy by value and truncates it to kept bytes; a kept value past the end would pad with
// zero bytes instead.
Bytes cut(Bytes bytes, std::size_t kept) {
    bytes.resize(kept);
    return bytes;
}

class OtherWavForms : public ::testing::TestWithParam<OtherWavCase> {};

TEST_P(OtherWavForms, DecodeAsTheSameBytesNamedWave) {
    const OtherWavCase& c = GetParam();
    // "wave" is not a WAV name, so this gives the general decoder's result, the reference the
    // "wav" road must match.
    auto as_wave = decode_audio_bytes(c.file, "wave");
    ASSERT_TRUE(as_wave.ok()) << c.why << ": " << as_wave.error();
    // More than 1000 samples, so the two roads cannot agree merely by both giving next to nothing.
    ASSERT_GT(as_wave->size(), 1000u) << c.why;
    auto as_wav = decode_audio_bytes(c.file, "wav");
    ASSERT_TRUE(as_wav.ok()) << c.why << ": " << as_wav.error();
    EXPECT_EQ(*as_wav, *as_wave) << c.why;
}

// Every row except the last is a whole fixture file; the last is a 16-bit stereo file cut at 9000
// bytes, inside its data.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherWavForms,
    ::testing::Values(
        OtherWavCase{"24-bit integers", fixture_bytes("tone_mono_48000_s24.wav")},
        OtherWavCase{"32-bit integers, extensible, as sox writes them",
                     fixture_bytes("tone_mono_44100_s32.wav")},
        OtherWavCase{"32-bit float", fixture_bytes("tone_stereo_44100_f32.wav")},
        OtherWavCase{"RF64", fixture_bytes("tone_mono_44100_rf64.wav")},
        OtherWavCase{"Microsoft ADPCM", fixture_bytes("tone_mono_22050_adpcm_ms.wav")},
        OtherWavCase{"IMA ADPCM", fixture_bytes("tone_mono_22050_adpcm_ima.wav")},
        OtherWavCase{"mu-law", fixture_bytes("tone_mono_8000_mulaw.wav")},
        OtherWavCase{"MP3 frames in a WAV file", fixture_bytes("tone_mono_44100_mp3_in.wav")},
        OtherWavCase{"an MP3 file named .wav", fixture_bytes("tone_mono_44100.mp3")},
        OtherWavCase{"a file cut short in its data",
                     cut(fixture_bytes("tone_stereo_44100_s16.wav"), 9000)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Neither reader takes these: the WAV reader says why, in French.
TEST(DecodeAudio, AWavNeitherReaderTakesIsRefusedInFrench) {
    struct Row {
        const char* why;
        Bytes file;
        const char* error;
    };
    // Text without a RIFF header, a WAV cut to its first 20 bytes, and a fmt chunk with a rate of
    // 0; the expected texts are the WAV reader's.
    const Row rows[] = {
        {"text", tag("Liste des courses"), "WAV illisible : pas d'en-tête RIFF"},
        {"a header alone", cut(wav16({1, 2, 3}), 20),
         "WAV illisible : le fichier s'arrête avant la fin de son en-tête ou de ses données"},
        {"a rate of 0", riff_wave({fmt_chunk({PCM, 1, 0, 16}), chunk("data", s16_data({1, 2}))}),
         "WAV illisible : fréquence d'échantillonnage nulle"},
    };
    for (const Row& row : rows) {
        auto decoded = decode_audio_bytes(row.file, "wav");
        ASSERT_FALSE(decoded.ok()) << row.why;
        EXPECT_EQ(decoded.error(), row.error) << row.why;
    }
}

TEST_F(FileRoads, UnreadableFilesGiveTheSystemsText) {
    // The text is "lecture audio : " followed by the system's own message, here the C library's
    // English text for a missing file and for a directory.
    EXPECT_EQ(decode_audio_file((dir_ / "absent.wav").string()).error(),
              "lecture audio : No such file or directory");
    EXPECT_EQ(decode_audio_file(dir_.string()).error(), "lecture audio : Is a directory");
}

TEST(FileSource, ReadsAFileThatDoesNotTellItsSize) {
    // Files under /proc report a size of 0; reading goes on to their end.
    const std::string path = "/proc/self/cmdline";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "no " << path << " on this system";
    }
    // The expected bytes are read with a plain stream, which reads until end of file whatever size
    // is reported.
    std::ifstream in(path, std::ios::binary);
    const Bytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // More than one byte, so a reader that stops at the reported size of 0 cannot pass.
    ASSERT_GT(expected.size(), 1u);
    auto source = FileSource::open(path);
    ASSERT_TRUE(source.ok()) << source.error();
    Bytes bytes;
    // A small odd piece size makes reads cross the data's end across many calls and leaves a short
    // last read.
    std::uint8_t piece[7];
    // Reads until read returns 0, which marks the end; a failed read stops the test.
    while (true) {
        auto got = (*source)->read(piece, sizeof piece);
        ASSERT_TRUE(got.ok()) << got.error();
        if (*got == 0) {
            break;
        }
        bytes.insert(bytes.end(), piece, piece + *got);
    }
    EXPECT_EQ(bytes, expected);
}

TEST(DecodeAudio, BoardRateMonoPassesUnchangedEitherRoad) {
    Samples samples(340);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 193 - 32000);
    }
    // Mono at the board's rate of 44 100 Hz, so neither road has anything to mix or resample.
    const Bytes file = wav16(samples);
    for (const char* extension : {"wav", "bin"}) {
        auto decoded = decode_audio_bytes(file, extension);
        ASSERT_TRUE(decoded.ok()) << extension << ": " << decoded.error();
        EXPECT_EQ(*decoded, samples) << extension;
        // These 340 samples fill two sound pages on either road.
        EXPECT_EQ(pack_sound_pages(*decoded).size(), 2u);
    }
}

TEST(DecodeAudio, FloatAndTwentyFourBitWavReadTheSameOnEitherRoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bytes float_wav = riff_wave(
        {fmt_chunk({FLOAT, 1, 44100, 32}), chunk("data", f32_data({1.0f, -1.0f, 0.5f, nan}))});
    for (const std::optional<std::string_view> extension :
         {std::optional<std::string_view>("wav"), std::optional<std::string_view>()}) {
        // An empty extension takes the general decoder, while "wav" takes the WAV reader.
        auto decoded = decode_audio_bytes(float_wav, extension);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        // 1.0 gives 32767, -1.0 gives -32768, 0.5 gives 16384, and NaN gives silence, the same on
        // both roads.
        EXPECT_EQ(*decoded, (Samples{32767, -32768, 16384, 0}));
    }
    const Bytes s24 = fixture_bytes("tone_mono_48000_s24.wav");
    // "Wave" is neither three letters nor "wav", so it takes the general decoder; the half-scale
    // tone must peak near 16384 on both roads.
    for (const char* extension : {"wav", "Wave"}) {
        auto decoded = decode_audio_bytes(s24, extension);
        ASSERT_TRUE(decoded.ok()) << extension << ": " << decoded.error();
        EXPECT_NEAR(peak(*decoded), 16384, 100) << extension;
    }
}

TEST(DecodeAudio, StereoWavIsMixedAndResampled) {
    // 22 050 Hz stereo: frames (100, 300), (-100, -301) mix to 200, -200,
    // then double in length.
    auto decoded = decode_audio_bytes(wav16({100, 300, -100, -301}, 2, 22050), "wav");
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The mixed frames are 200 and -200; doubling inserts their midpoint, 0, between them and
    // repeats -200 after the last frame.
    EXPECT_EQ(*decoded, (Samples{200, 0, -200, -200}));
}

TEST(DecodeAudio, AnAbandonedDecodingStopsAtTheNextBlockEitherRoad) {
    const Bytes file = wav16(Samples(44100, 1000));
    for (const char* extension : {"wav", "bin"}) {
        int asked = 0;
        ConversionOptions options;
        // The caller's result goes stale after the first block.
        options.abandoned = [&asked] { return ++asked > 1; };
        auto decoded = decode_audio_bytes(file, extension, options);
        ASSERT_FALSE(decoded.ok()) << extension;
        EXPECT_EQ(decoded.error(), ABANDONED_TEXT) << extension;
        EXPECT_EQ(asked, 2) << extension << ": stopped at the second block";
    }
}

TEST(DecodeAudio, AnEmptyDataChunkIsAnEmptySound) {
    auto decoded =
        decode_audio_bytes(riff_wave({fmt_chunk({PCM, 2, 8000, 16}), chunk("data", {})}), "wav");
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_TRUE(decoded->empty());
    // No samples give no sound pages at all.
    EXPECT_TRUE(pack_sound_pages(*decoded).empty());
}

// Counts how far the readers went.
class WatchedSource final : public ByteSource {
public:
    explicit WatchedSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
    // Records the highest position reached after each successful read; seeks alone never raise
    // furthest_.
    Result<std::size_t> read(std::uint8_t* into, std::size_t count) override {
        auto got = inner_.read(into, count);
        if (got)
            furthest_ = std::max(furthest_, inner_.position());
        return got;
    }
    // Seek, position and size go straight to the wrapped source, so readers see the same bytes as
    // with a plain MemorySource.
    void seek(std::uint64_t position) override { inner_.seek(position); }
    std::uint64_t position() const override { return inner_.position(); }
    std::uint64_t size() const override { return inner_.size(); }
    std::uint64_t furthest() const { return furthest_; }

private:
    MemorySource inner_;
    std::uint64_t furthest_ = 0;
};

// A part of a sound far longer than the limit is taken, and the file is
// read no further than the part's end (and what the reader reads ahead).
TEST(DecodeAudio, APartOfALongSoundIsDecodedUpToItsEndOnly) {
    // 60 s of samples that say where they stand, against a limit of 1 s.
    Samples sound(60 * 44100);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<std::int16_t>(i % 30011);
    const Bytes file = wav16(sound);
    ConversionOptions options;
    options.max_samples = 44100;
    // The part runs from 30 s to 30.5 s and is shorter than the 1 s limit, although the whole 60 s
    // sound is far longer.
    options.range = SampleRange{30 * 44100, 30 * 44100 + 22050};
    for (const char* extension : {"wav", "bin"}) {
        WatchedSource source(file);
        auto part = decode_audio_part(source, extension, options);
        ASSERT_TRUE(part.ok()) << extension << ": " << part.error();
        EXPECT_EQ(part->samples,
                  Samples(sound.begin() + 30 * 44100, sound.begin() + 30 * 44100 + 22050))
            << extension;
        // The part ends about halfway through the file, so reads must stop well before its end;
        // the extra 1 MiB allows for read-ahead.
        EXPECT_LT(source.furthest(), file.size() / 2 + 1024 * 1024) << extension;
        // sound_length counts at least up to the part's end, even though decoding stopped there.
        EXPECT_GE(part->sound_length, 30 * 44100 + 22050) << extension;
    }

    // Whole, the same sound is too long; a part past its end is no part.
    ConversionOptions whole;
    whole.max_samples = 44100;
    // The whole sound is checked against the limit, 44 100 samples, shown as 1.0 s.
    EXPECT_EQ(decode_audio_bytes(file, "wav", whole).error(), "son trop long : plus de 1.0 s");
    // A start at 61 s lies past the 60 s sound, whatever the length limit.
    options.range = SampleRange{61 * 44100, {}};
    EXPECT_EQ(decode_audio_bytes(file, "wav", options).error(),
              "le début (61.0 s) dépasse la fin du son (60.0 s)");
}

TEST(DecodeAudio, AnAbsurdRateIsRefusedBeforeAllocating) {
    // At 1 Hz each sample would become 44 100: 24 348 of them pass 2^30,
    // which stays the limit whatever limit the caller asks for.
    const Bytes file = wav16(Samples(24348, 0), 1, 1);
    ConversionOptions options;
    // The caller asks for no limit, yet the 2^30 bound still holds.
    options.max_samples = std::numeric_limits<std::size_t>::max();
    auto decoded = decode_audio_bytes(file, "wav", options);
    ASSERT_FALSE(decoded.ok());
    // The bound shown in seconds: 2^30 / 44 100 = 24 347.89, printed as 24347.9.
    EXPECT_EQ(decoded.error(), "son trop long : plus de 24347.9 s");
}

}  // namespace
}  // namespace tovexa::audio
