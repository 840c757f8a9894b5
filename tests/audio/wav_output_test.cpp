// The board's sound written as a WAV file by FFmpeg's muxer, read back by
// our own reader; and nothing left behind when the writing fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/decode_audio_file.h"
#include "audio/sound_pages.h"
#include "audio/wav_output.h"
#include "audio/wav_reader.h"
#include "audio_samples.h"
#include "scratch_dir.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;

// The samples the pages carry, taken back out of their bytes.
Samples unpack(const std::vector<SoundPage>& pages) {
    Samples samples;
    for (const SoundPage& page : pages) {
        for (std::size_t byte = 0; byte < PAGE_BYTES; byte += 3) {
            const unsigned low = page[byte];
            samples.push_back(static_cast<std::int16_t>(page[byte + 1] << 8 | (low & 0x0F) << 4));
            samples.push_back(static_cast<std::int16_t>(page[byte + 2] << 8 | (low & 0xF0)));
        }
    }
    return samples;
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WavOutput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    ::tovexa::testing::ScratchDir scratch_dir_{"tovexa-wav"};

    fs::path dir_ = scratch_dir_.path();
};

// The samples as read back, after checking that the file says mono 44.1 kHz.
Samples wav_samples(const Bytes& file) {
    auto read = read_wav(file);
    EXPECT_TRUE(read.ok()) << read.error();
    if (!read) {
        return {};
    }
    EXPECT_EQ(read->channels, 1u);
    EXPECT_EQ(read->sample_rate, 44100u);
    return read->samples;
}

TEST_F(WavOutput, AFileAndAStreamHoldWhatThePagesCarry) {
    // Stereo at 48 kHz, so that everything before the packing has work to do.
    auto decoded = decode_audio_file(fixture_path("tone_stereo_48000.m4a"));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_NE(decoded->size() % PAGE_SAMPLES, 0u) << "a part page to drop";
    const Samples carried = unpack(pack_sound_pages(*decoded));
    ASSERT_GT(carried.size(), 0u);
    const Samples played = board_playback(*decoded);

    const std::string path = dir_ / "son.wav";
    ASSERT_TRUE(write_wav_file(played, path));
    EXPECT_EQ(wav_samples(read_bytes(path)), carried);
    EXPECT_EQ(names(), std::vector<std::string>{"son.wav"}) << "no temporary file is left";

    // Through a pipe, which cannot seek back to the header.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Bytes streamed;
    std::thread reader([&] {
        std::uint8_t piece[4096];
        ssize_t got;
        while ((got = ::read(ends[0], piece, sizeof piece)) > 0) {
            streamed.insert(streamed.end(), piece, piece + got);
        }
    });
    const Status sent = write_wav_stream(played, ends[1]);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(streamed, read_bytes(path)) << "the same file, header lengths included";
}

TEST_F(WavOutput, AFailedWriteLeavesWhatWasThere) {
    const std::string path = dir_ / "son.wav";
    std::ofstream(path) << "ancien";
    // Files of this process may not pass 1000 bytes: the muxer's writing
    // fails partway, as on a full disk.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{1000, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Status written = write_wav_file(Samples(44100, 1000), path);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "écriture audio : File too large");
    EXPECT_EQ(read_bytes(path), (Bytes{'a', 'n', 'c', 'i', 'e', 'n'}));
    EXPECT_EQ(names(), std::vector<std::string>{"son.wav"}) << "no temporary file is left";
}

TEST_F(WavOutput, RefusalsSayWhy) {
    struct Row {
        std::string path;
        std::string error;
    };
    const Row rows[] = {
        {dir_ / "absent" / "son.wav", "écriture audio : No such file or directory"},
        {dir_, "écriture audio : Is a directory"},
        {"/dev/full", "écriture audio : No space left on device"},
    };
    for (const Row& row : rows) {
        const Status written = write_wav_file(Samples(340, 7), row.path);
        ASSERT_FALSE(written) << row.path;
        EXPECT_EQ(written.error(), row.error) << row.path;
    }
    EXPECT_TRUE(names().empty());
}

// In a folder every user may write to (as /tmp), a link another user left
// there may lead anywhere: the system itself refuses to write through it,
// and so must we, though we resolve links ourselves to keep them links.
TEST_F(WavOutput, ALinkAnotherUserLeftInASharedFolderIsNotFollowed) {
    const std::string shared = dir_ / "partage";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string target = dir_ / "notes.txt";
    std::ofstream(target) << "précieux";
    const std::string planted = shared + "/son.wav";
    fs::create_symlink(target, planted);
    const uid_t stranger = 65534;
    if (::geteuid() == stranger || ::lchown(planted.c_str(), stranger, stranger) != 0)
        GTEST_SKIP() << "only a privileged user can give a link to another user";

    const Status written = write_wav_file(Samples(340, 7), planted);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "écriture audio : " + planted +
                                   " est un lien laissé par un autre utilisateur dans un dossier "
                                   "partagé : il n'est pas suivi ; choisissez un autre nom");
    EXPECT_EQ(read_bytes(target), (Bytes{'p', 'r', 0xC3, 0xA9, 'c', 'i', 'e', 'u', 'x'}));
    EXPECT_TRUE(fs::is_symlink(planted));

    // The folder's owner may leave links in it, as the user may: followed.
    ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
    ASSERT_TRUE(write_wav_file(Samples(340, 7), planted));
    EXPECT_EQ(wav_samples(read_bytes(target)).size(), 340u);
}

}  // namespace
}  // namespace tovexa::audio
