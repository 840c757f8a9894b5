/*
 * Runs read_wav over a table of RIFF/WAVE files built byte by byte, where each row expects either
 * the decoded samples with their channel count and rate, or the exact failure text. Rows come from
 * reads and fails, and files come from the wav_builder helpers plus truncated and with_riff_size,
 * which damage a well-formed file after it is built. A single parameterised test takes each row,
 * and whether the error text is empty decides which outcome it checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/wav_reader.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using namespace testing;
using namespace std::string_view_literals;

// One table row. Channels and rate stay 0 in failing rows, where only the text is compared.
struct WavCase {
    const char* why;
    Bytes file;
    // Either the failure text, or the samples with their channels and rate.
    std::string error;
    std::vector<std::int16_t> samples = {};
    unsigned channels = 0;
    unsigned rate = 0;
};

// Googletest finds this overload by argument-dependent lookup and prints a row as its reason, so a
// failure names the case instead of dumping its bytes.
void PrintTo(const WavCase& c, std::ostream* os) {
    *os << c.why;
}

WavCase reads(const char* why, Bytes file, std::vector<std::int16_t> samples, unsigned channels,
              unsigned rate) {
    return {why, std::move(file), "", std::move(samples), channels, rate};
}

// The text must not be empty: an empty one would turn the row into a reading case expecting no
// samples, no channels and a rate of 0.
WavCase fails(const char* why, Bytes file, std::string error) {
    return {why, std::move(file), std::move(error)};
}

// Shared by every case whose bytes end before a size in a header or chunk says they should, from
// an empty file to a data chunk claiming 8 bytes while holding 4.
const std::string kShort =
    "WAV illisible : le fichier s'arrête avant la fin de son en-tête ou de ses données";
// 24- and 32-bit integers, plain or extensible, get this text, while 64-bit integers fail through
// ill(); likewise 32-bit float gets kFloat but 64-bit float an ill() text. Widths the reader
// recognises but does not take are kept apart from those it treats as malformed.
const std::string kTooWide = "WAV non pris en charge : échantillons de plus de 16 bits";
const std::string kUnsupported = "WAV non pris en charge : codage des échantillons inconnu";
const std::string kFloat = "WAV non pris en charge : échantillons à virgule flottante";
// The "illisible" texts mark files the reader takes as malformed, against the "non pris en charge"
// constants for well-formed encodings it does not decode.
std::string ill(const char* reason) {
    return std::string("WAV illisible : ") + reason;
}

// Sizes in the headers are left as built. Example: the fmt plus kData16 file is 12 + 24 + 16 = 52
// bytes, and dropping 14 leaves 38, which stops two bytes into the data chunk's header.
Bytes truncated(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// Overwrites bytes 4 to 7, the RIFF size after its tag, little-endian as put32 writes it.
// riff_wave always stores the body's true size, so this is the only way a case can set it to
// 0xFFFFFFFF.
Bytes with_riff_size(Bytes b, std::uint32_t size) {
    Bytes field;
    put32(field, size);
    std::copy(field.begin(), field.end(), b.begin() + 4);
    return b;
}

class WavReaderTable : public ::testing::TestWithParam<WavCase> {};

// After checking a failure's text it returns, so no samples are compared. A row that should read
// prints the reader's own error if it fails.
TEST_P(WavReaderTable, ReadsOrFailsWithItsText) {
    const WavCase& c = GetParam();
    auto result = read_wav(c.file);
    if (!c.error.empty()) {
        ASSERT_FALSE(result.ok()) << c.why;
        EXPECT_EQ(result.error(), c.error) << c.why;
        return;
    }
    ASSERT_TRUE(result.ok()) << c.why << ": " << result.error();
    EXPECT_EQ(result->samples, c.samples) << c.why;
    EXPECT_EQ(result->channels, c.channels) << c.why;
    EXPECT_EQ(result->sample_rate, c.rate) << c.why;
}

// 8 body bytes behind an 8-byte header: four mono frames, or two stereo frames when the fmt says
// two channels.
const Bytes kData16 = chunk("data", s16_data({1, -2, 32767, -32768}));

// Names are "case" plus the row index, since googletest names take only letters, digits and
// underscores and the reasons hold spaces. Worked rows: 8-bit bytes 0x00, 0x80, 0xFF and 0x7F give
// (byte − 128) × 256 = −32768, 0, 32512 and −256. A data size of 0 over 10 bytes of 16-bit stereo,
// at 4 bytes a frame, keeps 2 frames and drops the last 2 bytes. The LIST claiming 1000 bytes
// after the data chunk holds 3 and the file still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavReaderTable,
    ::testing::Values(
        reads("16-bit samples are taken as they are", riff_wave({fmt_chunk({}), kData16}),
              {1, -2, 32767, -32768}, 1, 44100),
        reads("8-bit samples are (byte - 128) x 256, as loud as the general decoder makes them",
              riff_wave({fmt_chunk({PCM, 2, 8000, 8}), chunk("data", {0x00, 0x80, 0xFF, 0x7F})}),
              {-32768, 0, 32512, -256}, 2, 8000),
        reads("WAVEFORMATEX with a zero cbSize",
              riff_wave({fmt_ex_chunk({PCM, 2, 22050, 16}, 0), kData16}), {1, -2, 32767, -32768}, 2,
              22050),
        reads("extensible form carrying PCM",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 48000, 16}, 16, PCM), kData16}),
              {1, -2, 32767, -32768}, 1, 48000),
        reads("extensible PCM with fewer valid bits than its container",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 48000, 16}, 12, PCM), kData16}),
              {1, -2, 32767, -32768}, 1, 48000),
        reads("an empty data chunk is an empty sound, not a failure",
              riff_wave({fmt_chunk({PCM, 2, 22050, 16}), chunk("data", {})}), {}, 2, 22050),
        reads("odd-sized chunks are followed by a pad byte",
              riff_wave({chunk("LIST", {'a', 'b', 'c'}), fmt_chunk({PCM, 1, 8000, 8}),
                         chunk("junk", {1}), chunk("data", {0x81, 0x82, 0x83})}),
              {256, 512, 768}, 1, 8000),
        reads("chunks after the data chunk are not looked at",
              riff_wave({fmt_chunk({}), kData16, chunk("LIST", {1, 2, 3}, 1000)}),
              {1, -2, 32767, -32768}, 1, 44100),
        reads("a data size of 0xFFFFFFFF, as written to a pipe, runs to the end of the file",
              riff_wave({fmt_chunk({}), chunk("data", s16_data({1, -2, 3}), 0xFFFFFFFF)}),
              {1, -2, 3}, 1, 44100),
        reads("a data size of 0 runs to the end too, whole frames only",
              riff_wave({fmt_chunk({PCM, 2, 8000, 16}),
                         chunk("data", s16_data({1, -2, 3, -4, 5}), 0)}),
              {1, -2, 3, -4}, 2, 8000),
        reads("a RIFF size of 0xFFFFFFFF lets a data size past the end mean to the end",
              with_riff_size(riff_wave({fmt_chunk({}),
                                        chunk("data", s16_data({7, 8}), 0x7FFFF000)}),
                             0xFFFFFFFF),
              {7, 8}, 1, 44100),

        fails("a rate of 0 is no sound at all", riff_wave({fmt_chunk({PCM, 1, 0, 16}), kData16}),
              ill("fréquence d'échantillonnage nulle")),
        fails("no bytes at all", {}, kShort),
        fails("three bytes of a RIFF tag", tag("RIF"), kShort),
        fails("not RIFF", tag("RIFX\x04\0\0\0WAVE"sv), ill("pas d'en-tête RIFF")),
        fails("RIFF header cut before the form type", tag("RIFF\x04\0\0\0"sv), kShort),
        fails("not WAVE", tag("RIFF\x04\0\0\0AVI "sv), ill("pas de marque WAVE")),
        fails("no data chunk", riff_wave({fmt_chunk({})}), kShort),
        fails("data before fmt", riff_wave({kData16, fmt_chunk({})}),
              ill("données avant le bloc de format")),
        fails("a chunk header cut short", truncated(riff_wave({fmt_chunk({}), kData16}), 14),
              kShort),
        fails("fmt chunk cut short", truncated(riff_wave({fmt_chunk({})}), 4), kShort),
        fails("data chunk claims more bytes than the file holds",
              riff_wave({fmt_chunk({}), chunk("data", s16_data({1, 2}), 8)}), kShort),
        fails("a skipped chunk claims more bytes than the file holds",
              riff_wave({chunk("LIST", {1, 2}, 0xFFFFFFF0), fmt_chunk({}), kData16}), kShort),
        fails("data length not a whole number of frames",
              riff_wave({fmt_chunk({PCM, 2, 44100, 16}), chunk("data", s16_data({1, 2, 3}))}),
              ill("longueur des données qui n'est pas un nombre entier d'échantillons")),
        fails("24-bit integers", riff_wave({fmt_chunk({PCM, 1, 44100, 24}), kData16}), kTooWide),
        fails("32-bit integers", riff_wave({fmt_chunk({PCM, 1, 44100, 32}), kData16}), kTooWide),
        fails("64-bit integers", riff_wave({fmt_chunk({PCM, 1, 44100, 64}), kData16}),
              ill("échantillons entiers ni de 8 ni de 16 bits")),
        fails("32-bit float", riff_wave({fmt_chunk({FLOAT, 1, 44100, 32}), kData16}), kFloat),
        fails("64-bit float", riff_wave({fmt_chunk({FLOAT, 1, 44100, 64}), kData16}),
              ill("échantillons à virgule flottante qui ne font pas 32 bits")),
        fails("extensible float",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 44100, 32}, 32, FLOAT), kData16}),
              kFloat),
        fails("extensible 24-bit PCM",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 44100, 24}, 24, PCM), kData16}),
              kTooWide),
        fails("extensible with an unknown sub-format",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 44100, 16}, 16, 0x0002), kData16}),
              kUnsupported),
        fails("more valid bits than the container holds",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 44100, 16}, 24, PCM), kData16}),
              ill("plus de bits utiles que la taille de l'échantillon")),
        fails("extensible tag in an 18-byte chunk",
              riff_wave({fmt_ex_chunk({EXTENSIBLE, 1, 44100, 16}, 0), kData16}),
              ill("taille inattendue de l'extension WAVEFORMATEXTENSIBLE")),
        fails("extensible with a wrong cbSize",
              riff_wave({fmt_extensible_chunk({EXTENSIBLE, 1, 44100, 16}, 16, PCM, 0), kData16}),
              ill("taille inattendue de l'extension WAVEFORMATEXTENSIBLE")),
        fails("WAVEFORMATEX with extra bytes announced",
              riff_wave({fmt_ex_chunk({PCM, 1, 44100, 16}, 2), kData16}),
              ill("taille inattendue de l'extension WAVEFORMATEX")),
        fails("ADPCM tag", riff_wave({fmt_chunk({0x0002, 1, 44100, 16}), kData16}), kUnsupported),
        fails("mu-law tag", riff_wave({fmt_chunk({0x0007, 1, 8000, 8}), kData16}), kUnsupported),
        fails("zero channels", riff_wave({fmt_chunk({PCM, 0, 44100, 16, 2}), kData16}),
              ill("aucune voie")),
        fails("zero bits", riff_wave({fmt_chunk({PCM, 1, 44100, 0, 2}), kData16}),
              ill("0 bit par échantillon")),
        fails("12 bits", riff_wave({fmt_chunk({PCM, 1, 44100, 12, 2}), kData16}),
              ill("bits par échantillon non multiples de 8")),
        fails("block size disagrees with channels and bits",
              riff_wave({fmt_chunk({PCM, 2, 44100, 16, 2}), kData16}),
              ill("bloc de format incohérent")),
        fails("fmt chunk below 16 bytes",
              riff_wave({chunk("fmt ", truncated(fmt_body({}), 2)), kData16}),
              ill("bloc de format trop court")),
        fails("fmt chunk of an unknown size",
              riff_wave({chunk("fmt ",
                               [] {
                                   // The 16-byte body plus four zero bytes makes a 20-byte fmt
                                   // chunk, which is none of the 16, the 18 (cbSize 0) or the 40
                                   // (cbSize 22) that the reading rows use.
                                   Bytes b = fmt_body({});
                                   put32(b, 0);
                                   return b;
                               }()),
                         kData16}),
              ill("taille inattendue du bloc de format"))),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tovexa::audio
