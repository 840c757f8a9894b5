// The build-time tool that checks and embeds the firmware file, run as the
// build runs it: a refused file must stop the build with its reason.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "child_process.h"
#include "firmware_files.h"
#include "scratch_dir.h"

namespace tovexa::testing {
namespace {

namespace fs = std::filesystem;

class EmbedTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.empty()); }

    ChildResult embed(const std::string& hex_path, const char* kind = "maker") const {
        ChildRun run;
        run.program = EMBED_TOOL;
        run.argv = {EMBED_TOOL, hex_path, output(), kind};
        return run_child(run, scratch_);
    }
    std::string output() const { return scratch_ + "/firmware_image.cpp"; }

    ScratchDir scratch_dir_{"tovexa-embed"};

    std::string scratch_ = scratch_dir_.path();
};

class RefusedByTheTool : public EmbedTool, public ::testing::WithParamInterface<RefusedImage> {};

TEST_P(RefusedByTheTool, StopsTheBuildWithTheReason) {
    const TempFile hex(GetParam().text);
    const ChildResult result = embed(hex.path());
    EXPECT_EQ(result.exit_status, 1) << GetParam().why;
    EXPECT_EQ(result.err, "TOVEXA_FIRMWARE_HEX " + hex.path() + ": " + GetParam().error + "\n");
    EXPECT_FALSE(fs::exists(output())) << "nothing to compile into a program";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedByTheTool, ::testing::ValuesIn(refused_images()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A read-protected image is allowed: only the compares after each copy are lost.
TEST_F(EmbedTool, EmbedsAnAcceptedImageAsItsBytes) {
    const std::string text = two_unit_image(firmware::CRP1);
    const TempFile hex(text);
    const ChildResult result = embed(hex.path(), "standin");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto source = read_file(output());
    ASSERT_TRUE(source);
    std::string embedded;
    const std::size_t end = source->find("};");
    for (std::size_t at = source->find("0x"); at < end; at = source->find("0x", at + 4))
        embedded.push_back(static_cast<char>(std::stoi(source->substr(at + 2, 2), nullptr, 16)));
    EXPECT_EQ(embedded, text);
    EXPECT_NE(source->find("bool firmware_is_standin() { return true; }"), std::string::npos);
}

// The maker's image lifts the guard against flashing the stand-in on a real board.
TEST_F(EmbedTool, SaysWhetherTheImageIsTheStandIn) {
    const TempFile hex(two_unit_image());
    ASSERT_EQ(embed(hex.path(), "maker").exit_status, 0);
    const auto source = read_file(output());
    ASSERT_TRUE(source);
    EXPECT_NE(source->find("bool firmware_is_standin() { return false; }"), std::string::npos)
        << *source;
}

}  // namespace
}  // namespace tovexa::testing
