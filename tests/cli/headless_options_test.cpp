#include <gtest/gtest.h>

#include "app/cli/headless_options.h"

namespace tovexa::app {
namespace {

Result<HeadlessOptions> parse(Verb verb, std::vector<const char*> arguments) {
    return parse_headless_options(verb, arguments);
}

TEST(HeadlessOptions, TakeThePortInBothSpellings) {
    EXPECT_EQ(parse(Verb::Info, {"--port", "/dev/x", "--json"})->port, "/dev/x");
    EXPECT_TRUE(parse(Verb::Info, {"--port", "/dev/x", "--json"})->json);
    EXPECT_EQ(parse(Verb::Flash, {"--port=/dev/y"})->port, "/dev/y");
    auto write = parse(Verb::Write, {"--port", "/dev/z", "son.mp3"});
    EXPECT_EQ(write->file, "son.mp3");
    EXPECT_EQ(write->port, "/dev/z");
}

TEST(HeadlessOptions, RefuseWhatDoesNotBelongToTheVerb) {
    EXPECT_FALSE(parse(Verb::Flash, {"--json"}));
    EXPECT_FALSE(parse(Verb::Info, {"--yes"}));
    EXPECT_FALSE(parse(Verb::Write, {"a.mp3", "b.mp3"}));
    EXPECT_FALSE(parse(Verb::Info, {"--port", "a", "--port", "b"}));
    EXPECT_FALSE(parse(Verb::Info, {"--port="}));
    EXPECT_EQ(parse(Verb::Format, {"--force"}).error(),
              "Usage : tovexa format [--port PORT] --yes");
}

}  // namespace
}  // namespace tovexa::app
