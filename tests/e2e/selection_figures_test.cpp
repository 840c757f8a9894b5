// One length, one figure: the part chosen in the real window, written on the
// simulated board, reads the same in the fields (Fin − Début), in the line
// before the write and in the board's list after it.

#include <QApplication>
#include <chrono>

#include "app/application_operations.h"
#include "app/controller/app_controller.h"
#include "app/journal_ops/app_journal.h"
#include "app/ports/list_ports.h"
#include "audio/wav_output.h"
#include "qt_support.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port_device.h"
#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QApplication>);

// A board's worth of sound goes through the simulated link in seconds; the
// limit only stops a broken test from hanging.
template <typename Predicate>
bool wait_for(Predicate done) {
    return tovexa::testing::pump_until(done, std::chrono::seconds(120));
}

// "7.5" as 75: the figures compared in tenths, as they are shown.
long tenths_in(const QString& figure) {
    const QStringList parts = figure.trimmed().split('.');
    if (parts.size() != 2 || parts[1].size() != 1)
        return -1;
    return parts[0].toLong() * 10 + parts[1].toLong();
}

// The figure that follows `before` in `line`, up to " s".
long tenths_after(const QString& line, const QString& before) {
    const qsizetype from = line.indexOf(before);
    if (from < 0)
        return -1;
    const qsizetype start = from + before.size();
    return tenths_in(line.mid(start, line.indexOf(QStringLiteral(" s"), start) - start));
}

enum class Way { Preset, Typed, Dragged };

struct FiguresCase {
    const char* why;
    std::uint32_t total_blocks;  // 0 for the simulated board's 2042
    double sound_seconds;
    Way way;
    double start, end;  // typed into the fields, or where the handles are dragged
};

class SelectionFiguresTest : public WindowTest, public ::testing::WithParamInterface<FiguresCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A journal of its own, never the user's.
        app::Operations operations = app::application_operations(
            sim::simulated_connector(boards, clock, /*paced=*/false),
            [path = folder / "journal.sqlite"] { return app::open_app_journal_at(path); });
        operations.list_ports = [] {
            return Result<std::vector<app::PortEntry>>(
                std::vector<app::PortEntry>{app::simulated_port_entry(0)});
        };
        operations.env_is_set = [](const char*) { return false; };
        controller = std::make_unique<app::AppController>(contract, operations);
    }

    void type_into(const char* field, double seconds) {
        focus(field);
        item(field)->setProperty("text", QString::number(seconds, 'f', 2));
        press(Qt::Key_Return);
    }

    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    sim::SimulatedBoards boards{board};
    std::unique_ptr<app::AppController> controller;
    tovexa::testing::ScratchDir folder{"tovexa-figures"};
};

TEST_P(SelectionFiguresTest, FinMinusDebutIsTheLineAndTheList) {
    const FiguresCase& c = GetParam();
    if (c.total_blocks != 0) {
        sim::BoardIdentity identity = board->identity();
        identity.total_blocks = c.total_blocks;
        board->set_identity(identity);
    }
    // A steady sound, none of it silence.
    const std::vector<std::int16_t> samples(static_cast<std::size_t>(c.sound_seconds * 44100),
                                            1000);
    const std::string path = folder / "partie.wav";
    ASSERT_TRUE(audio::write_wav_file(samples, path));
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    contract.set_audio_path(QString::fromStdString(path));
    ASSERT_TRUE(wait_for([&] { return contract.sound_seconds() > 0; }));
    window->resize(window->width(), 1200);
    settle();

    switch (c.way) {
        case Way::Preset:
            break;
        case Way::Typed:
            type_into("start_field", c.start);
            type_into("end_field", c.end);
            break;
        case Way::Dragged:
            // What the mouse does: a handle's time in seconds of the sound.
            contract.set_selection_start(c.start);
            contract.set_selection_end(c.end);
            break;
    }
    settle();
    const long fields = tenths_in(text("end_field")) - tenths_in(text("start_field"));
    const QString line = text("analysis_line");
    const long before = line.startsWith(q("Sélection"))
                            ? tenths_after(line, q("Sélection : "))
                            : tenths_after(line, q("Durée sur le bruiteur : "));
    EXPECT_EQ(fields, before) << "Début " << text("start_field").toStdString() << ", Fin "
                              << text("end_field").toStdString() << ", line " << line.toStdString();

    ASSERT_TRUE(enabled("write_button")) << line.toStdString();
    focus("write_button");
    click("write_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    ASSERT_EQ(contract.status_text(), q("Son écrit avec succès."));
    ASSERT_EQ(contract.sounds().size(), 1);
    const long listed = tenths_after(contract.sounds().front() + " s", q("  ·  "));
    EXPECT_EQ(listed, before) << contract.sounds().front().toStdString();
}

// The board's second (0.0617 s a block) and the sound's (44 100 samples)
// part by 0.35 %: the longer the part, the further apart. A board of 400
// blocks (24.7 s) shows it at a fraction of the writing time of a whole
// board.
INSTANTIATE_TEST_SUITE_P(
    Window, SelectionFiguresTest,
    ::testing::Values(
        FiguresCase{"2.0 to 7.5, typed", 0, 10.0, Way::Typed, 2.0, 7.5},
        FiguresCase{"2.0 to 7.5, dragged", 0, 10.0, Way::Dragged, 2.0, 7.5},
        FiguresCase{"a whole long file: the first part that fits", 400, 30.0, Way::Preset, 0, 0},
        FiguresCase{"a whole short file", 0, 3.0, Way::Preset, 0, 0},
        FiguresCase{"the shortest part", 0, 10.0, Way::Typed, 1.0, 1.1},
        FiguresCase{"up to the end of the sound", 0, 10.0, Way::Dragged, 8.0, 10.0},
        FiguresCase{"a start between tenths", 0, 10.0, Way::Dragged, 2.04, 4.37},
        FiguresCase{"500 blocks: 30.85 s, a half up", 0, 40.0, Way::Typed, 1.0, 31.9},
        FiguresCase{"a long part typed to the free memory", 400, 30.0, Way::Typed, 3.0, 27.7}),
    ByWhy{});

}  // namespace
}  // namespace tovexa::ui::testing
