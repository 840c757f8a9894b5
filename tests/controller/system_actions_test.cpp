/*
 * Tests how the controller deals with the system around the window: environment variables, the
 * sound and firmware choosers, dropped URLs, the macOS file-open event, the display check and the
 * driver page. Each controller test runs on the ControllerTest fixture, whose fake board gives the
 * chooser's answer and keeps the addresses opened; the test then reads back what the window holds.
 * The display test calls display_missing directly with a lookup built from a map, so no real
 * environment is read. Each parameterised case carries a `why` label, passed to ByWhy.
 */
#include <cstdlib>

#include <QFileOpenEvent>
#include <map>

#include "app/controller/display_check.h"
#include "app/controller/system_actions.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

// Each variable is set or removed here first, so the result does not depend on the shell the tests
// run from; the last argument 1 makes setenv replace any value already there.
TEST(EnvironmentTest, PresenceAloneCounts) {
    ::setenv("TOVEXA_TEST_EMPTY", "", 1);
    ::setenv("TOVEXA_TEST_FULL", "1", 1);
    ::unsetenv("TOVEXA_TEST_ABSENT");
    EXPECT_TRUE(env_is_set("TOVEXA_TEST_EMPTY")) << "the empty value counts as set";
    EXPECT_TRUE(env_is_set("TOVEXA_TEST_FULL"));
    EXPECT_FALSE(env_is_set("TOVEXA_TEST_ABSENT"));
}

// `chosen` is what the fake chooser answers, with nullopt for a cancelled dialog; `expected` is
// the path the window must hold afterwards.
struct BrowseCase {
    const char* why;
    std::optional<std::string> chosen;
    const char* expected;
};

class BrowseTest : public ControllerTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseTest, SetsThePathOnlyOnAChoice) {
    // A path set beforehand shows that a cancelled choice leaves it as it was rather than emptying
    // it.
    window.set_audio_path("/avant.wav");
    board->chosen_file = GetParam().chosen;
    controller->browse_audio();
    EXPECT_EQ(window.audio_path(), q(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Browse, BrowseTest,
                         ::testing::Values(BrowseCase{"cancelled", std::nullopt, "/avant.wav"},
                                           BrowseCase{"chosen, UTF-8 kept", "/sons/sirène.mp3",
                                                      "/sons/sirène.mp3"}),
                         ByWhy{});

struct DropCase {
    const char* why;
    std::vector<const char*> urls;
    const char* expected;
};

class DropTest : public ControllerTest, public ::testing::WithParamInterface<DropCase> {};

// Each string becomes a QUrl and the list goes out through the window's drop signal. As the cases
// show, the first local file wins with its percent escapes decoded, web addresses are skipped, and
// a drop with no local file leaves the path as it was.
TEST_P(DropTest, TakesTheFirstLocalFile) {
    window.set_audio_path("/avant.wav");
    QList<QUrl> urls;
    for (const char* url : GetParam().urls)
        urls << QUrl(q(url));
    emit window.drop_audio(urls);
    EXPECT_EQ(window.audio_path(), q(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Drop, DropTest,
    ::testing::Values(
        DropCase{"one file, escapes decoded",
                 {"file:///sons/sir%C3%A8ne%202.wav"},
                 "/sons/sirène 2.wav"},
        DropCase{"several files: the first", {"file:///a.wav", "file:///b.wav"}, "/a.wav"},
        DropCase{"a web address is ignored", {"https://example.org/a.wav"}, "/avant.wav"},
        DropCase{"a web address before a file",
                 {"https://example.org/a.wav", "file:///b.mp3"},
                 "/b.mp3"},
        DropCase{"nothing dropped", {}, "/avant.wav"}),
    ByWhy{});

// « Ouvrir avec Tovexa » on macOS: the system sends the application a
// file-open event, which chooses the file as a drop does.
TEST_F(ControllerTest, FileOpenEventChoosesTheFileAsADrop) {
    window.set_audio_path("/avant.wav");
    // The controller is hooked to the application before the event is sent. sendEvent delivers at
    // once, so the path can be checked on the next line without pumping events.
    controller->take_file_open_events(*QCoreApplication::instance());
    QFileOpenEvent opened(q("/sons/sirène.wav"));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &opened);
    EXPECT_EQ(window.audio_path(), q("/sons/sirène.wav"));
}

TEST_F(ControllerTest, FileOpenedWhileAJobRunsIsRefusedAsADrop) {
    window.set_audio_path("/avant.wav");
    // With the window marked busy, the path must stay as it was, just as a drop is refused during
    // a job.
    window.set_busy(true);
    controller->open_audio_file(q("/sons/sirène.wav"));
    EXPECT_EQ(window.audio_path(), q("/avant.wav"));
}

struct DisplayCase {
    const char* why;
    std::map<std::string, std::string> environment;
    bool missing;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, MissingOnlyWhenNothingNamesOne) {
    const auto& environment = GetParam().environment;
    // Returns nullptr for any name not in the case's map, so each case sees only the variables it
    // lists.
    const auto lookup = [&environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(display_missing(lookup), GetParam().missing);
}

// In these cases only absent or empty DISPLAY and WAYLAND_DISPLAY count as missing; a Wayland
// session type or a QT_QPA_PLATFORM value is enough on its own.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayTest,
    ::testing::Values(
        DisplayCase{"nothing set", {}, true},
        DisplayCase{"empty values name nothing", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        DisplayCase{"an X display", {{"DISPLAY", ":0"}}, false},
        DisplayCase{"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        DisplayCase{"a Wayland session's default socket", {{"XDG_SESSION_TYPE", "wayland"}}, false},
        DisplayCase{"a back-end chosen by hand", {{"QT_QPA_PLATFORM", "offscreen"}}, false}),
    ByWhy{});

// Holds before any chooser is used: the firmware path is empty and the lines name the built-in
// image.
TEST_F(ControllerTest, NamesTheBuiltInImageFromTheStart) {
    EXPECT_EQ(window.firmware_line(), q("décrit intégré"));
    EXPECT_EQ(window.standin_notice(), q("remplacement"));
    EXPECT_EQ(window.firmware_path(), "") << "the built-in image until a file is chosen";
}

struct FirmwareBrowseCase {
    const char* why;
    std::optional<std::string> chosen;
    const char* path;
    const char* line;
};

class FirmwareBrowseTest : public ControllerTest,
                           public ::testing::WithParamInterface<FirmwareBrowseCase> {};

// A path and line are set first so a cancel can be seen to keep both. A choice keeps the UTF-8
// path as given and puts "décrit " in front of it in the line.
TEST_P(FirmwareBrowseTest, NamesTheChosenFileOnlyOnAChoice) {
    window.set_firmware_path("/avant.hex");
    window.set_firmware_line("avant");
    board->chosen_firmware = GetParam().chosen;
    controller->browse_firmware();
    EXPECT_EQ(window.firmware_path(), q(GetParam().path));
    EXPECT_EQ(window.firmware_line(), q(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Browse, FirmwareBrowseTest,
    ::testing::Values(FirmwareBrowseCase{"cancelled", std::nullopt, "/avant.hex", "avant"},
                      FirmwareBrowseCase{"chosen", "/fw/fabricant é.hex", "/fw/fabricant é.hex",
                                         "décrit /fw/fabricant é.hex"}),
    ByWhy{});

struct DriverCase {
    const char* why;
    const char* url;
    std::vector<std::string> opened;
};

class DriverPageTest : public ControllerTest, public ::testing::WithParamInterface<DriverCase> {};

// An empty address opens nothing. A set one reaches the fake board's opened_urls whole, with its
// query and ampersands.
TEST_P(DriverPageTest, OpensOnlyAnAddressThatIsSet) {
    window.set_driver_url(q(GetParam().url));
    controller->download_driver();
    EXPECT_EQ(board->opened_urls, GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverPageTest,
                         ::testing::Values(DriverCase{"outside the driver demonstration", "", {}},
                                           DriverCase{"the demonstration's page",
                                                      "https://example.org/p?a=1&b=2",
                                                      {"https://example.org/p?a=1&b=2"}}),
                         ByWhy{});

}  // namespace
}  // namespace tovexa::app::testing
