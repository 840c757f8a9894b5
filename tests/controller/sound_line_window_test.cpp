// The line under the file row and the buttons it governs, on the real
// window offscreen, driven by the controller over fake operations.

#include <QApplication>
#include <fstream>

#include "app/controller/controller_texts.h"
#include "audio/board_rate_converter.h"
#include "audio/conversion_options.h"
#include "board/sound_fit.h"
#include "controller_fixture.h"
#include "scratch_dir.h"
#include "window_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;
using tovexa::ui::testing::PrintTo;

// The controller links Qt Widgets, and with it QtTest sends its events
// through QApplication: the application must be one.
[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QApplication>);

constexpr std::uint32_t USED = 104;  // of 2042: 1938 blocks, 119.6 s free
// The light appearance of the offscreen style: the palette's darker amber.
constexpr const char* AMBER = "#8E5A07";
constexpr const char* RED = "#CA1123";

board::BoardInfo record_with(std::size_t sounds) {
    board::BoardInfo info;
    info.serial = "KXV-A4611C98";
    info.used_blocks = USED;
    info.total_blocks = 2042;
    for (std::size_t i = 0; i < sounds; ++i)
        info.sound_entries.push_back({"son" + std::to_string(i) + ".wav", 4096});
    return info;
}

class SoundWindowTest : public ui::testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(folder.path().empty());
        std::ofstream(folder / "sirene.wav") << "RIFF";
        board->ports = std::vector<PortEntry>{usb_port("/dev/tovex", 0x1A86, 0x7523, "TOVEX")};
        controller = std::make_unique<AppController>(contract, fake_operations(board));
    }
    void TearDown() override {
        // Workers still held go on to their end; what they post is dropped.
        controller.reset();
        if (board->read_gate)
            board->read_gate->open();
        for (const auto& gate : board->analysis_gates)
            gate->open();
    }

    void read_board(std::size_t sounds) {
        board->info = record_with(sounds);
        controller->discover_board();
        ASSERT_TRUE(tovexa::testing::pump_until([&] { return contract.info_ready(); }));
    }
    void choose_file() { contract.set_audio_path(q((folder / "sirene.wav").c_str())); }
    // The window opens at the height of its first frame, which a loaded
    // machine may draw before the sound's rows are there: made tall enough
    // that `name` is on screen rather than scrolled below it.
    void bring_into_view(const char* name) {
        window->resize(window->width(), 1200);
        ASSERT_TRUE(tovexa::testing::pump_until([&] {
            const QPoint centre = centre_of(name);
            return centre.y() > 0 && centre.y() < window->height();
        }));
    }

    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    std::unique_ptr<AppController> controller;
    tovexa::testing::ScratchDir folder{"tovexa-line"};
};

enum class Board { Read, BeingRead };
enum class File { None, ChosenAfterReading, ChosenBeforeReading, Missing, Folder };
enum class Decoding { Pages, Fails, PassesTheLongestSound, StillRunning };

struct LineCase {
    const char* why;
    Board board;
    std::size_t sounds;
    File file;
    Decoding decoding;
    std::size_t pages_or_0;
    const char* line;    // "" for an empty line
    const char* colour;  // nullptr for the standard text colour
    bool write;
    bool listen;
};

class SoundLineTest : public SoundWindowTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SoundLineTest, LineAndButtonsFollowTheAnalysis) {
    const LineCase& c = GetParam();
    board->speaker->present = true;
    switch (c.decoding) {
        case Decoding::Pages:
            board->decoded = {std::vector<std::int16_t>(c.pages_or_0 * audio::PAGE_SAMPLES)};
            break;
        case Decoding::Fails:
            board->decoded = {fail("MP3 illisible : unsupported feature")};
            break;
        case Decoding::PassesTheLongestSound:
            board->decoded = {fail(audio::too_long_text(audio::DEFAULT_MAX_SAMPLES))};
            break;
        case Decoding::StillRunning:
            board->analysis_gates = {std::make_shared<Gate>()};
            board->decoded = {std::vector<std::int16_t>(10 * audio::PAGE_SAMPLES)};
            break;
    }
    if (c.file == File::ChosenBeforeReading)
        choose_file();
    if (c.board == Board::Read) {
        read_board(c.sounds);
    } else {
        board->read_gate = std::make_shared<Gate>();
        controller->discover_board();
    }
    if (c.file == File::ChosenAfterReading)
        choose_file();
    if (c.file == File::Missing)
        contract.set_audio_path(q((folder / "absent.wav").c_str()));
    if (c.file == File::Folder)
        contract.set_audio_path(q(folder.path().c_str()));
    // A file is analysed once, as soon as it is chosen; a record arriving
    // later measures the same samples.
    const bool no_file = c.file == File::None || c.file == File::Missing || c.file == File::Folder;
    const int expected_calls = no_file ? 0 : 1;
    if (c.decoding != Decoding::StillRunning) {
        ASSERT_TRUE(
            tovexa::testing::pump_until([&] { return *board->analyses_ended == expected_calls; }));
    }
    ASSERT_TRUE(tovexa::testing::pump_until([&] {
        return c.decoding == Decoding::StillRunning ||
               contract.analysis_text() != q(TEXT_ANALYSING);
    }));
    settle();

    EXPECT_EQ(text("analysis_line"), q(c.line));
    EXPECT_EQ(visible("analysis_line"), c.line[0] != '\0');
    EXPECT_EQ(colour("analysis_line"), c.colour ? QColor(c.colour) : colour("memory_line"));
    EXPECT_EQ(enabled("write_button"), c.write);
    EXPECT_EQ(enabled("listen_button"), c.listen);
}

INSTANTIATE_TEST_SUITE_P(
    Window, SoundLineTest,
    ::testing::Values(
        LineCase{"fits", Board::Read, 1, File::ChosenAfterReading, Decoding::Pages, 100,
                 "Durée sur le bruiteur : 0.4 s · place libre : 119.6 s", nullptr, true, true},
        LineCase{"longer than the free memory: the first part that fits, to be written",
                 Board::Read, 1, File::ChosenAfterReading, Decoding::Pages, 33876,
                 "Sélection : 119.6 s sur 130.6 s · place libre : 119.6 s", nullptr, true, true},
        LineCase{"longer than the free memory, chosen before the board was read", Board::Read, 1,
                 File::ChosenBeforeReading, Decoding::Pages, 33876,
                 "Sélection : 119.6 s sur 130.6 s · place libre : 119.6 s", nullptr, true, true},
        LineCase{"too long for any board", Board::Read, 1, File::ChosenAfterReading,
                 Decoding::PassesTheLongestSound, 0, "son trop long : plus de 600.0 s", AMBER,
                 false, false},
        LineCase{"a typed path that names no file", Board::Read, 1, File::Missing,
                 Decoding::Pages, 100, TEXT_NO_SUCH_FILE, AMBER, false, false},
        LineCase{"no file there, and no board read yet", Board::BeingRead, 0, File::Missing,
                 Decoding::Pages, 100, TEXT_NO_SUCH_FILE, AMBER, false, false},
        LineCase{"a folder is not a sound", Board::Read, 1, File::Folder, Decoding::Pages, 100,
                 TEXT_NOT_A_FILE, AMBER, false, false},
        LineCase{"three sounds already", Board::Read, 3, File::ChosenAfterReading, Decoding::Pages,
                 100, board::SOUND_LIMIT_TEXT, AMBER, false, true},
        LineCase{"three sounds, and longer than the rest", Board::Read, 3,
                 File::ChosenAfterReading, Decoding::Pages, 33876, board::SOUND_LIMIT_TEXT, AMBER,
                 false, true},
        LineCase{"cannot be decoded", Board::Read, 1, File::ChosenAfterReading, Decoding::Fails, 0,
                 "MP3 illisible : unsupported feature", RED, false, false},
        LineCase{"being analysed: the write job decides", Board::Read, 1, File::ChosenAfterReading,
                 Decoding::StillRunning, 0, "Analyse du fichier…", nullptr, true, false},
        LineCase{"chosen before the board was read", Board::Read, 1, File::ChosenBeforeReading,
                 Decoding::Pages, 100, "Durée sur le bruiteur : 0.4 s · place libre : 119.6 s",
                 nullptr, true, true},
        LineCase{"no file chosen", Board::Read, 1, File::None, Decoding::Pages, 100, "", nullptr,
                 false, false},
        // Nothing to measure against yet, but the sound can be heard; the
        // write waits for the reading.
        LineCase{"no board read yet", Board::BeingRead, 0, File::ChosenAfterReading,
                 Decoding::Pages, 100, "", nullptr, false, true}),
    ByWhy{});

TEST_F(SoundWindowTest, WithoutAnOutputTheListenButtonSaysWhyOnHover) {
    board->decoded = {std::vector<std::int16_t>(10 * audio::PAGE_SAMPLES)};
    read_board(1);
    choose_file();
    ASSERT_TRUE(tovexa::testing::pump_until([&] { return *board->analyses_ended == 1; }));
    settle();
    ASSERT_TRUE(text("analysis_line").startsWith("Durée"));
    EXPECT_FALSE(enabled("listen_button"));

    // The window's tooltip of disabled controls, a popup.
    QObject* tip = window->findChild<QObject*>(QStringLiteral("reason_tip"));
    ASSERT_NE(tip, nullptr);
    bring_into_view("listen_button");
    QTest::mouseMove(window.get(), centre_of("listen_button"));
    settle();
    EXPECT_TRUE(tip->property("wanted").toBool());
    EXPECT_EQ(tip->property("text").toString(), q(TEXT_NO_AUDIO_OUTPUT));
    EXPECT_EQ(tip->property("parent").value<QQuickItem*>(), item("listen_button"));
}

struct OptionBoxCase {
    const char* why;
    const char* box;
    bool (ui::MainWindow::*property)() const;
    bool audio::ConversionOptions::*option;
};

class OptionBoxTest : public SoundWindowTest,
                      public ::testing::WithParamInterface<OptionBoxCase> {};

TEST_P(OptionBoxTest, ABoxSetsItsOptionForTheWriteWithoutAnotherDecoding) {
    const OptionBoxCase& c = GetParam();
    board->decoded = {std::vector<std::int16_t>(10 * audio::PAGE_SAMPLES)};
    read_board(1);
    choose_file();
    ASSERT_TRUE(tovexa::testing::pump_until([&] { return *board->analyses_ended == 1; }));
    EXPECT_FALSE((contract.*c.property)()) << "off by default";

    bring_into_view(c.box);
    click(c.box);
    EXPECT_TRUE((contract.*c.property)());
    controller->write_sound();
    ASSERT_TRUE(tovexa::testing::pump_until([&] { return !contract.busy(); }));
    std::lock_guard lock(board->mutex);
    EXPECT_EQ(board->analyses.size(), 1u);
    ASSERT_TRUE(board->upload_inputs);
    EXPECT_TRUE(board->upload_inputs->options.*c.option);
}

INSTANTIATE_TEST_SUITE_P(Window, OptionBoxTest,
                         ::testing::Values(OptionBoxCase{"Normaliser", "normalize_box",
                                                         &ui::MainWindow::normalize,
                                                         &audio::ConversionOptions::normalize},
                                           OptionBoxCase{"Couper les silences", "trim_silence_box",
                                                         &ui::MainWindow::trim_silence,
                                                         &audio::ConversionOptions::trim_silence}),
                         ByWhy{});

}  // namespace
}  // namespace tovexa::app::testing
