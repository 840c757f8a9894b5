// Reading the chosen file: only regular files, answered at once, and a long
// one is neither loaded whole nor decoded past the limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/audio_file.h"
#include "audio/decode_audio_file.h"
#include "scratch_dir.h"
#include "wav_builder.h"

namespace tovexa::audio {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class AudioFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    // 48 kHz stereo 16-bit whose data chunk announces `data_bytes` of
    // silence that the file holds as a hole, so that it takes no disk.
    std::string long_wav(const std::string& name, std::uint32_t data_bytes) {
        Bytes header = riff_wave({fmt_chunk({PCM, 2, 48000, 16})});
        append(header, tag("data"));
        put32(header, data_bytes);
        const std::string path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        std::error_code error;
        fs::resize_file(path, header.size() + data_bytes, error);
        return error ? std::string() : path;
    }

    ::tovexa::testing::ScratchDir scratch_dir_{"tovexa-audio"};

    fs::path dir_ = scratch_dir_.path();
};

TEST_F(AudioFile, AnythingButARegularFileIsRefusedAtOnce) {
    const std::string fifo = dir_ / "tube.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = dir_ / "prise.mp3";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Row {
        std::string path;
        std::string error;
    };
    const Row rows[] = {
        {"/dev/zero", "lecture audio : un périphérique n'est pas un fichier audio"},
        {fifo, "lecture audio : un tube nommé n'est pas un fichier audio"},
        {socket_path, "lecture audio : ce n'est pas un fichier ordinaire"},
        {dir_, "lecture audio : Is a directory"},
    };
    const ::tovexa::testing::AlarmGuard guard(10);
    for (const Row& row : rows) {
        auto decoded = decode_audio_file(row.path);
        ASSERT_FALSE(decoded.ok()) << row.path;
        EXPECT_EQ(decoded.error(), row.error) << row.path;
    }
    ::close(listening);
}

// Counts what is read through it.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(ByteSource& inner) : inner_(inner) {}
    Result<std::size_t> read(std::uint8_t* into, std::size_t count) override {
        auto got = inner_.read(into, count);
        if (got) {
            bytes_read += *got;
        }
        return got;
    }
    void seek(std::uint64_t position) override { inner_.seek(position); }
    std::uint64_t position() const override { return inner_.position(); }
    std::uint64_t size() const override { return inner_.size(); }

    std::uint64_t bytes_read = 0;

private:
    ByteSource& inner_;
};

TEST_F(AudioFile, DecodingStopsOnceTheSoundPassesTheLimit) {
    // Six hours announced; one second of it (192 000 bytes) passes the limit.
    const std::string path = long_wav("long.wav", 0xFFFFFFF0);
    if (path.empty()) {
        GTEST_SKIP() << "no sparse files here";
    }
    ConversionOptions options;
    options.max_samples = 44100;
    const ::tovexa::testing::AlarmGuard guard(30);
    for (const char* extension : {"wav", "wave"}) {  // our reader, then FFmpeg's
        auto file = FileSource::open(path);
        ASSERT_TRUE(file.ok()) << file.error();
        CountingSource counting(**file);
        auto decoded = decode_audio_source(counting, std::string_view(extension), options);
        ASSERT_FALSE(decoded.ok()) << extension;
        EXPECT_EQ(decoded.error(), "son trop long : plus de 1.0 s") << extension;
        EXPECT_LT(counting.bytes_read, 2'000'000u) << extension;
    }
}

std::size_t peak_kilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return static_cast<std::size_t>(usage.ru_maxrss) / 1024;
#else
    return static_cast<std::size_t>(usage.ru_maxrss);
#endif
}

TEST_F(AudioFile, ALongFileCostsWhatItsSoundNeedsNotItsSize) {
    // 4 GB each, of which the first minute (11 MB of data, 5 MB once at the
    // board's rate) is all that is decoded, by our reader and by FFmpeg's.
    ConversionOptions options;
    options.max_samples = 60 * 44100;
    const ::tovexa::testing::AlarmGuard guard(60);
    for (const char* name : {"film.wav", "film.mkv"}) {
        const std::string path = long_wav(name, 0xFFFFFFF0);
        if (path.empty()) {
            GTEST_SKIP() << "no sparse files here";
        }
        const std::size_t before = peak_kilobytes();
        auto decoded = decode_audio_file(path, options);
        ASSERT_FALSE(decoded.ok()) << name;
        EXPECT_EQ(decoded.error(), "son trop long : plus de 60.0 s") << name;
        EXPECT_LT(peak_kilobytes() - before, 64u * 1024) << name;
    }
}

}  // namespace
}  // namespace tovexa::audio
