// Reading a small file whole: only regular files, refused at once otherwise,
// and never past the limit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/file_bytes.h"
#include "scratch_dir.h"

namespace tovexa {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class ReadFileBytes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    // Writes size 'x' bytes to f<size> and returns the path. The ofstream is a temporary, so it is
    // flushed and closed at the end of the statement, before any read.
    std::string file_of(std::size_t size) {
        const std::string path = dir_ / ("f" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    ::tovexa::testing::ScratchDir scratch_dir_{"tovexa-bytes"};

    // Initialised from scratch_dir_, which is declared above it and so is built first.
    fs::path dir_ = scratch_dir_.path();
};

// An open /dev/zero never ends, and a FIFO with no writer would block a read. Both must be refused
// as not being regular files before any read. The directory and the missing path give the system's
// error text.
TEST_F(ReadFileBytes, AnythingButARegularFileIsRefusedAtOnce) {
    const std::string fifo = dir_ / "tube.hex";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string path;
        std::string error;
    };
    const Row rows[] = {
        {"/dev/zero", "ce n'est pas un fichier ordinaire"},
        {fifo, "ce n'est pas un fichier ordinaire"},
        {dir_, "Is a directory"},
        {dir_ / "absent", "No such file or directory"},
    };
    // The alarm guard sets a 10-second bound on the reads below, for the FIFO and /dev/zero.
    const ::tovexa::testing::AlarmGuard guard(10);
    for (const Row& row : rows) {
        auto bytes = read_file_bytes(row.path, 1024);
        ASSERT_FALSE(bytes.ok()) << row.path;
        EXPECT_EQ(bytes.error(), row.error) << row.path;
    }
}

// The limit is inclusive: 1024 bytes under a limit of 1024 is read whole, 0 bytes is read, and
// 1025 fails with the limit in the message.
TEST_F(ReadFileBytes, ReadsUpToTheLimitAndNotOneByteMore) {
    auto whole = read_file_bytes(file_of(1024), 1024);
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(*whole, Bytes(1024, 'x'));
    EXPECT_TRUE(read_file_bytes(file_of(0), 1024).ok());
    auto over = read_file_bytes(file_of(1025), 1024);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "fichier trop gros (plus de 1024 octets)");
}

TEST_F(ReadFileBytes, ReadsAFileThatDoesNotTellItsSize) {
    // Files under /proc report a size of 0, so all of it comes through the
    // loop that grows the buffer, and the limit holds there too.
    const std::string path = "/proc/self/cmdline";
    // Skipped rather than failed where there is no /proc.
    if (!fs::exists(path))
        GTEST_SKIP() << "no " << path << " on this system";
    std::ifstream in(path, std::ios::binary);
    const Bytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(expected.size(), 1u);
    auto bytes = read_file_bytes(path, 1 << 20);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, expected);
    // One byte under the file's real size must fail, even though the file reports a size of 0.
    EXPECT_FALSE(read_file_bytes(path, expected.size() - 1).ok());
}

}  // namespace
}  // namespace tovexa
