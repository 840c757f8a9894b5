#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/decode_audio_file.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/file_extension.h"
#include "audio/mono_mix.h"
#include "audio_samples.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using namespace testing;
using Samples = std::vector<std::int16_t>;

const std::string kNoFormat =
    "MP3 illisible : unsupported feature: core (probe): no suitable format reader found";

// Every fixture holds a 441 Hz tone at half scale, the same in each channel.
struct FixtureCase {
    const char* file;
    unsigned channels;
    unsigned rate;
    double seconds;
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class FixtureTable : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTable, DecodesTheToneAtItsOwnRate) {
    const FixtureCase& c = GetParam();
    auto extension = audio_file_extension(c.file);
    auto decoded = decode_with_ffmpeg(fixture_bytes(c.file), extension);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->channels, c.channels);
    EXPECT_EQ(decoded->sample_rate, c.rate);
    const double seconds = double(decoded->samples.size()) / c.channels / c.rate;
    // Encoders add a little priming and padding.
    EXPECT_NEAR(seconds, c.seconds, 0.03);
    auto mono = mix_to_mono(decoded->samples, c.channels);
    EXPECT_NEAR(peak(mono), 16384, 1200) << "scaled to 16 bits";
    EXPECT_NEAR(mean_period(mono), c.rate / 441.0, 0.5) << "channels interleaved in order";
}

TEST_P(FixtureTable, ComesOutMonoAtTheBoardRate) {
    const FixtureCase& c = GetParam();
    // The WAV reader's road has tests of its own; here every file takes the
    // general decoder's.
    auto extension = audio_file_extension(c.file);
    if (takes_wav_reader(extension)) {
        extension = "wave";
    }
    auto mono = decode_audio_bytes(fixture_bytes(c.file), extension);
    ASSERT_TRUE(mono.ok()) << mono.error();
    EXPECT_NEAR(double(mono->size()) / 44100, c.seconds, 0.03);
    EXPECT_NEAR(peak(*mono), 16384, 1200);
    EXPECT_NEAR(mean_period(*mono), 100.0, 0.5) << "441 Hz at 44 100 Hz";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTable,
                         ::testing::Values(FixtureCase{"tone_mono_44100.mp3", 1, 44100, 0.25},
                                           FixtureCase{"tone_stereo_48000.m4a", 2, 48000, 0.25},
                                           FixtureCase{"tone_mono_22050.flac", 1, 22050, 0.25},
                                           FixtureCase{"tone_stereo_44100.ogg", 2, 44100, 0.25},
                                           FixtureCase{"tone_mono_44100_alac.m4a", 1, 44100, 0.1},
                                           FixtureCase{"tone_stereo_22050.aiff", 2, 22050, 0.1},
                                           FixtureCase{"tone_mono_48000.caf", 1, 48000, 0.1},
                                           FixtureCase{"tone_stereo_44100_s16.wav", 2, 44100, 0.1},
                                           FixtureCase{"tone_mono_48000_s24.wav", 1, 48000, 0.1},
                                           FixtureCase{"tone_mono_22050_u8.wav", 1, 22050, 0.1},
                                           // the sound is the second track, after a picture
                                           FixtureCase{"picture_first.mkv", 1, 44100, 0.1}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

struct FailureCase {
    const char* why;
    Bytes bytes;
    std::optional<std::string> extension;
    std::string error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.why;
}

Bytes text(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// The ALAC fixture with its sample entry renamed to MPEG-H 3D audio, a codec
// FFmpeg identifies but cannot decode.
Bytes codec_without_decoder() {
    Bytes file = fixture_bytes("tone_mono_44100_alac.m4a");
    const std::string haystack(file.begin(), file.end());
    const std::size_t entry = haystack.find("alac", haystack.find("stsd"));
    const std::string renamed = "mhm1";
    std::copy(renamed.begin(), renamed.end(), file.begin() + std::ptrdiff_t(entry));
    return file;
}

Bytes wav_with_tag(std::uint16_t format_tag) {
    return riff_wave({fmt_chunk({format_tag, 1, 8000, 16}), chunk("data", Bytes(64, 0))});
}

class DecoderFailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DecoderFailureTable, FailsWithItsText) {
    const FailureCase& c = GetParam();
    auto decoded = decode_with_ffmpeg(c.bytes, c.extension);
    ASSERT_FALSE(decoded.ok()) << c.why;
    EXPECT_EQ(decoded.error(), c.error) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderFailureTable,
    ::testing::Values(
        FailureCase{"a text file named .mp3",
                    text("Liste des courses :\n- pain\n- lait\n- 3 oeufs\n"), "mp3", kNoFormat},
        FailureCase{"an empty file named .mp3", {}, "mp3", kNoFormat},
        FailureCase{"an empty file without extension", {}, std::nullopt, kNoFormat},
        FailureCase{"a container whose only track has no identified codec", wav_with_tag(0x1234),
                    "bin", "aucune piste audio dans le MP3"},
        FailureCase{"an identified codec without decoder", codec_without_decoder(), "m4a",
                    "décodeur MP3 : unsupported feature: core (codec):unsupported codec"},
        FailureCase{"a decoder FFmpeg will not open by default", wav_with_tag(0x2048), "bin",
                    "décodeur MP3 : unsupported feature: Experimental feature"},
        FailureCase{"a WAV header with no sample in it",
                    riff_wave({fmt_chunk({PCM, 1, 8000, 16}), chunk("data", {})}), "bin",
                    "MP3 vide ou non décodable"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(GeneralDecoder, TooLongIsALimitNotACrash) {
    auto decoded = decode_with_ffmpeg(fixture_bytes("tone_mono_44100.mp3"), "mp3", 1000);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(),
              "décodage MP3 : limit reached: longer than 1000 samples at 44100 Hz");
}

// The limit is a length: 0.1 s of eight channels at 96 kHz is 76 800
// samples, but only 4 410 once at the board's rate.
TEST(GeneralDecoder, TheLimitBoundsTheLengthNotTheSampleCount) {
    const Bytes file = fixture_bytes("tone_8ch_96000.flac");
    auto decoded = decode_with_ffmpeg(file, "flac", 5000);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->channels, 8u);
    EXPECT_EQ(decoded->samples.size(), 76800u);
    EXPECT_FALSE(decode_with_ffmpeg(file, "flac", 4000).ok()) << "4 410 samples at 44 100 Hz";
}

// Three frames, no tag: FFmpeg's probe scores it 1 of 100, and its own tools
// decode it all the same.
TEST(GeneralDecoder, DecodesAnMp3OfThreeFrames) {
    auto decoded = decode_with_ffmpeg(fixture_bytes("three_frames.mp3"), "mp3");
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->samples.size(), 3u * 1152u);
    EXPECT_GT(peak(decoded->samples), 8000);
}

// The weak guess that lets three frames through does not let a frame marker
// lost in unrelated bytes pass for a sound.
TEST(GeneralDecoder, AStrayFrameInUnrelatedBytesIsNoSound) {
    const Bytes frames = fixture_bytes("three_frames.mp3");
    Bytes stray = text("Liste des courses :\n- pain\n- lait\n");
    stray.insert(stray.end(), frames.begin(), frames.begin() + 209);
    const Bytes more = text(std::string(4000, 'x').c_str());
    stray.insert(stray.end(), more.begin(), more.end());
    auto decoded = decode_with_ffmpeg(stray, "mp3");
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), kNoFormat);
}

TEST(GeneralDecoder, ACutFileGivesWhatWasThere) {
    Bytes whole = fixture_bytes("tone_mono_22050.flac");
    auto full = decode_with_ffmpeg(whole, "flac");
    // Most of the file is header and padding; cut into the audio frames.
    Bytes start(whole.begin(), whole.end() - 1500);
    auto cut = decode_with_ffmpeg(start, "flac");
    ASSERT_TRUE(full.ok() && cut.ok()) << (cut.ok() ? full.error() : cut.error());
    EXPECT_GT(cut->samples.size(), 0u);
    EXPECT_LT(cut->samples.size(), full->samples.size());
    EXPECT_TRUE(std::equal(cut->samples.begin(), cut->samples.end(), full->samples.begin()));
}

TEST(GeneralDecoder, AMalformedPacketIsSkippedAndDecodingGoesOn) {
    // Eleven frames of 512 samples, the last one shorter.
    const Bytes file = fixture_bytes("tone_mono_22050_512.flac");
    auto full = decode_with_ffmpeg(file, "flac");
    ASSERT_TRUE(full.ok()) << full.error();
    // FLAC frames open with the sync code FF F8.
    std::vector<std::size_t> syncs;
    for (std::size_t i = 4; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xF8) {
            syncs.push_back(i);
        }
    }
    ASSERT_EQ(syncs.size(), 11u);
    // FLAC decodes on several threads, which report a spoilt frame a few
    // packets late: near the end, while the last frames drain.
    for (const std::size_t spoilt : {std::size_t{0}, std::size_t{4}, syncs.size() - 2}) {
        Bytes damaged_file = file;
        for (std::size_t i = syncs[spoilt] + 16; i < syncs[spoilt + 1] - 4; ++i) {
            damaged_file[i] ^= 0xFF;
        }
        auto damaged = decode_with_ffmpeg(damaged_file, "flac");
        ASSERT_TRUE(damaged.ok()) << "frame " << spoilt << ": " << damaged.error();
        // The frames after it decode as before.
        Samples expected = full->samples;
        expected.erase(expected.begin() + std::ptrdiff_t(spoilt * 512),
                       expected.begin() + std::ptrdiff_t((spoilt + 1) * 512));
        EXPECT_EQ(damaged->samples, expected) << "frame " << spoilt;
    }
}

TEST(GeneralDecoder, SeeksBackPastTheReadBuffer) {
    // The fixtures fit in FFmpeg's read buffer, which then serves every seek
    // itself. A large filler box between the samples and the index that
    // follows them makes the demuxer seek back through our input; no
    // recorded offset moves, since both boxes before it stay in place.
    const Bytes file = fixture_bytes("tone_mono_44100_alac.m4a");
    const std::string haystack(file.begin(), file.end());
    const std::size_t index = haystack.find("moov") - 4;
    const std::uint32_t filler = 256 * 1024;
    Bytes spread(file.begin(), file.begin() + std::ptrdiff_t(index));
    for (int shift = 24; shift >= 0; shift -= 8) {
        spread.push_back(static_cast<std::uint8_t>(filler >> shift));
    }
    append(spread, tag("free"));
    spread.resize(spread.size() + filler - 8, 0);
    spread.insert(spread.end(), file.begin() + std::ptrdiff_t(index), file.end());

    auto plain = decode_with_ffmpeg(file, "m4a");
    auto far = decode_with_ffmpeg(spread, "m4a");
    ASSERT_TRUE(plain.ok() && far.ok()) << (far.ok() ? plain.error() : far.error());
    EXPECT_EQ(far->samples, plain->samples);
}

TEST(GeneralDecoder, NeverOpensFilesNamedInsideTheBytes) {
    // A playlist naming a real file: FFmpeg would otherwise open and decode it.
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" +
                                 fixture_path("tone_mono_44100.mp3") + "\n#EXT-X-ENDLIST\n";
    auto decoded = decode_with_ffmpeg(Bytes(playlist.begin(), playlist.end()), "m3u8");
    EXPECT_FALSE(decoded.ok());
}

}  // namespace
}  // namespace tovexa::audio
