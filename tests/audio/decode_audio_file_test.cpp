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

struct ExtensionCase {
    const char* why;
    std::string path;
    std::optional<std::string> extension;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.why;
}

class ExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTable, FollowsTheLastDotOfTheLastComponent) {
    EXPECT_EQ(audio_file_extension(GetParam().path), GetParam().extension) << GetParam().why;
}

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

TEST(WavRoad, ExactlyThreeLettersInAnyAsciiCase) {
    for (const char* yes : {"wav", "WAV", "Wav", "wAV"}) {
        EXPECT_TRUE(takes_wav_reader(std::string_view(yes))) << yes;
    }
    for (const char* no : {"wave", "wa", "", "w\xC3\xA1v", "mp3"}) {
        EXPECT_FALSE(takes_wav_reader(std::string_view(no))) << no;
    }
    EXPECT_FALSE(takes_wav_reader(std::nullopt));
}

// 24-bit samples tell the roads apart: the WAV reader refuses them, the
// general decoder reads them.
const Bytes kTwentyFourBit =
    riff_wave({fmt_chunk({PCM, 1, 44100, 24}), chunk("data", {0x00, 0x00, 0x40, 0, 0, 0xC0})});
// Full-scale 8-bit samples are as loud on both roads.
const Bytes kEightBit =
    riff_wave({fmt_chunk({PCM, 1, 44100, 8}), chunk("data", {0x00, 0x80, 0xFF})});
const Samples kLoud = {-32768, 0, 32512};

class FileRoads : public ::testing::Test {
protected:
    std::filesystem::path dir_ = std::filesystem::path(::testing::TempDir()) /
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }
};

TEST_F(FileRoads, TheNameAloneChoosesTheReader) {
    struct Row {
        const char* name;
        bool wav_reader;
    };
    for (const Row& row : {Row{"SON.WAV", true}, Row{"son.wav", true}, Row{"sound.wave", false},
                           Row{"sound", false}, Row{".wav", false}}) {
        auto wide = decode_audio_file(write(row.name, kTwentyFourBit));
        if (row.wav_reader) {
            ASSERT_FALSE(wide.ok()) << row.name;
            EXPECT_EQ(wide.error(), "The sample has more bits than the destination type.");
        } else {
            ASSERT_TRUE(wide.ok()) << row.name << ": " << wide.error();
            EXPECT_EQ(*wide, (Samples{16384, -16384})) << row.name;
        }
        auto eight = decode_audio_file(write(row.name, kEightBit));
        ASSERT_TRUE(eight.ok()) << row.name << ": " << eight.error();
        EXPECT_EQ(*eight, kLoud) << row.name << ": 8-bit samples as loud on either road";
    }
}

TEST_F(FileRoads, UnreadableFilesGiveTheSystemsText) {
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
    std::ifstream in(path, std::ios::binary);
    const Bytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(expected.size(), 1u);
    auto source = FileSource::open(path);
    ASSERT_TRUE(source.ok()) << source.error();
    Bytes bytes;
    std::uint8_t piece[7];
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
    const Bytes file = wav16(samples);
    for (const char* extension : {"wav", "bin"}) {
        auto decoded = decode_audio_bytes(file, extension);
        ASSERT_TRUE(decoded.ok()) << extension << ": " << decoded.error();
        EXPECT_EQ(*decoded, samples) << extension;
        EXPECT_EQ(pack_sound_pages(*decoded).size(), 2u);
    }
}

TEST(DecodeAudio, WhatTheWavReaderRefusesTheGeneralDecoderReads) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bytes float_wav = riff_wave(
        {fmt_chunk({FLOAT, 1, 44100, 32}), chunk("data", f32_data({1.0f, -1.0f, 0.5f, nan}))});
    EXPECT_EQ(decode_audio_bytes(float_wav, "wav").error(),
              "The sample format differs from the destination format.");
    auto through_ffmpeg = decode_audio_bytes(float_wav, std::nullopt);
    ASSERT_TRUE(through_ffmpeg.ok()) << through_ffmpeg.error();
    EXPECT_EQ(*through_ffmpeg, (Samples{32767, -32768, 16384, 0}));

    const Bytes s24 = fixture_bytes("tone_mono_48000_s24.wav");
    EXPECT_EQ(decode_audio_bytes(s24, "wav").error(),
              "The sample has more bits than the destination type.");
    auto s24_through_ffmpeg = decode_audio_bytes(s24, "Wave");
    ASSERT_TRUE(s24_through_ffmpeg.ok()) << s24_through_ffmpeg.error();
    EXPECT_NEAR(peak(*s24_through_ffmpeg), 16384, 100);
}

TEST(DecodeAudio, StereoWavIsMixedAndResampled) {
    // 22 050 Hz stereo: frames (100, 300), (-100, -301) mix to 200, -200,
    // then double in length.
    auto decoded = decode_audio_bytes(wav16({100, 300, -100, -301}, 2, 22050), "wav");
    ASSERT_TRUE(decoded.ok()) << decoded.error();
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
    EXPECT_TRUE(pack_sound_pages(*decoded).empty());
}

TEST(DecodeAudio, AnAbsurdRateIsRefusedBeforeAllocating) {
    // At 1 Hz each sample would become 44 100: 24 348 of them pass 2^30,
    // which stays the limit whatever limit the caller asks for.
    const Bytes file = wav16(Samples(24348, 0), 1, 1);
    ConversionOptions options;
    options.max_samples = std::numeric_limits<std::size_t>::max();
    auto decoded = decode_audio_bytes(file, "wav", options);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), "son trop long : plus de 24347.9 s");
}

}  // namespace
}  // namespace tovexa::audio
