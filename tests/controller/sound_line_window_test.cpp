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
        // Until the analysis ends there is no part to write: the write
        // would take the whole file.
        LineCase{"being analysed: the write waits", Board::Read, 1, File::ChosenAfterReading,
                 Decoding::StillRunning, 0, "Analyse du fichier…", nullptr, false, false},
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

// The write waits for the analysis and the part it gives, says why while it
// waits, and a write asked meanwhile (a click that got through, a handler
// called) sends nothing: the whole file would go, not the part.
TEST_F(SoundWindowTest, WhileTheFileIsAnalysedTheWriteWaitsAndSaysWhy) {
    auto gate = std::make_shared<Gate>();
    board->analysis_gates = {gate};
    // Longer than the free memory: written whole, it would be refused.
    board->decoded = {std::vector<std::int16_t>(33876 * audio::PAGE_SAMPLES)};
    read_board(1);
    choose_file();
    ASSERT_TRUE(tovexa::testing::pump_until([&] {
        std::lock_guard lock(board->mutex);
        return board->analyses.size() == 1;
    }));
    settle();

    const QString waiting = q("Analyse du fichier en cours : attendez qu'elle se termine.");
    EXPECT_FALSE(enabled("write_button"));
    EXPECT_EQ(item("write_button")->property("why_disabled").toString(), waiting);
    controller->write_sound();
    settle();
    EXPECT_FALSE(contract.busy());
    EXPECT_TRUE(board->seen().back().starts_with("read")) << "nothing written";

    gate->open();
    {
        std::lock_guard lock(board->mutex);
        board->analysis_gates.clear();  // opened: not to be opened again
    }
    ASSERT_TRUE(tovexa::testing::pump_until([&] { return *board->analyses_ended == 1; }));
    settle();
    ASSERT_TRUE(text("analysis_line").startsWith(q("Sélection : ")));
    EXPECT_TRUE(enabled("write_button")) << "the first part that fits, ready to go";
    controller->write_sound();
    ASSERT_TRUE(tovexa::testing::pump_until([&] { return !contract.busy(); }));
    std::lock_guard lock(board->mutex);
    ASSERT_TRUE(board->upload_inputs);
    EXPECT_TRUE(board->upload_inputs->options.range) << "the part, not the whole file";
}

// --- The fades ------------------------------------------------------------

struct FadeCase {
    const char* why;
    const char* field;
    const char* typed;  // keys, as the owner types them
    double fade_in, fade_out;
    const char* notice;  // "" when nothing is refused
};

class FadeFieldTest : public SoundWindowTest, public ::testing::WithParamInterface<FadeCase> {
protected:
    void SetUp() override {
        SoundWindowTest::SetUp();
        // Ten seconds of a steady sound; the part from 2.0 to 7.5.
        board->decoded = {std::vector<std::int16_t>(10 * 44100, 1000)};
        read_board(1);
        choose_file();
        ASSERT_TRUE(tovexa::testing::pump_until([&] { return *board->analyses_ended == 1; }));
        settle();
        contract.set_selection_start(2.0);
        contract.set_selection_end(7.5);
        contract.set_fade_out(1.0);
        settle();
    }
    void type_into(const char* field, const char* keys) {
        bring_into_view(field);
        focus(field);
        press(Qt::Key_A, Qt::ControlModifier);
        for (const char* key = keys; *key != '\0'; ++key)
            QTest::keyClick(window.get(), *key);
        press(Qt::Key_Return);
    }
};

// A fade lies within the part it shapes and is never negative: a value
// outside is refused, the field goes back to the fade kept, and the window
// says what it refused and why.
TEST_P(FadeFieldTest, AFadeOutsideThePartIsRefusedAndSaid) {
    const FadeCase& c = GetParam();
    ASSERT_EQ(text("start_field"), "2.0");
    ASSERT_EQ(text("end_field"), "7.5");
    type_into(c.field, c.typed);

    EXPECT_EQ(text("start_field"), "2.0");
    EXPECT_EQ(text("end_field"), "7.5");
    EXPECT_DOUBLE_EQ(contract.fade_in(), c.fade_in);
    EXPECT_DOUBLE_EQ(contract.fade_out(), c.fade_out);
    EXPECT_EQ(text("fade_in_field"), QString::number(c.fade_in, 'f', 1));
    EXPECT_EQ(text("fade_out_field"), QString::number(c.fade_out, 'f', 1));
    const auto* notice = window->findChild<QQuickItem*>(QStringLiteral("selection_notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("text").toString(), q(c.notice));
    EXPECT_EQ(notice->isVisible(), c.notice[0] != '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Window, FadeFieldTest,
    ::testing::Values(
        FadeCase{"a fade within the part", "fade_in_field", "1,5", 1.5, 1.0, ""},
        FadeCase{"a fade as long as the part", "fade_in_field", "5.5", 5.5, 1.0, ""},
        FadeCase{"a minus", "fade_in_field", "-3", 0.0, 1.0,
                 "Fondu d'entrée : valeur refusée, un fondu ne peut pas être négatif."},
        FadeCase{"past the part", "fade_out_field", "99999.999", 0.0, 1.0,
                 "Fondu de sortie : valeur refusée, 99999.999 s est plus long que la sélection "
                 "(5.5 s)."},
        FadeCase{"just past the part", "fade_out_field", "5.6", 0.0, 1.0,
                 "Fondu de sortie : valeur refusée, 5.6 s est plus long que la sélection (5.5 s)."},
        // The part's times take no minus either, rather than dropping it.
        FadeCase{"a minus in Début", "start_field", "-3", 0.0, 1.0,
                 "Début : valeur refusée, un temps ne peut pas être négatif."},
        FadeCase{"a minus in Fin", "end_field", "-3", 0.0, 1.0,
                 "Fin : valeur refusée, un temps ne peut pas être négatif."}),
    ByWhy{});

TEST_F(FadeFieldTest, TheNoticeGoesWithTheNextFadeTakenAndAShorterPartShortensTheFade) {
    type_into("fade_in_field", "-1");
    ASSERT_FALSE(contract.property("selection_notice").toString().isEmpty());
    type_into("fade_in_field", "3");
    EXPECT_DOUBLE_EQ(contract.fade_in(), 3.0);
    EXPECT_EQ(contract.property("selection_notice").toString(), "");

    // The part shrinks to 2.0 s: the fades no longer fit in it.
    contract.set_selection_end(4.0);
    settle();
    EXPECT_EQ(text("end_field"), "4.0");
    EXPECT_DOUBLE_EQ(contract.fade_in(), 2.0);
    EXPECT_DOUBLE_EQ(contract.fade_out(), 1.0);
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
