// A newcomer's road through the real window and controller, against the
// simulated board: read, write a file, see the confirmed list, format, flash.

#include <QApplication>
#include <chrono>
#include <thread>

#include "app/application_operations.h"
#include "app/controller/app_controller.h"
#include "app/journal_ops/app_journal.h"
#include "app/ports/list_ports.h"
#include "audio/wav_output.h"
#include "board/frame.h"
#include "firmware/firmware_job.h"
#include "firmware_files.h"
#include "qt_support.h"
#include "scratch_dir.h"
#include "sim/isp_bootloader.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port_device.h"
#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

// The controller links Qt Widgets (for the file dialog), and with it QtTest
// sends its clicks through QApplication: the application must be one.
[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QApplication>);

// The whole road runs in well under a second; the limit only stops a broken
// test from hanging.
template <typename Predicate>
bool wait_for(Predicate done) {
    return tovexa::testing::pump_until(done, std::chrono::seconds(20));
}

class SimulatedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A journal of its own, never the user's.
        app::Operations operations = app::application_operations(
            sim::simulated_connector(boards, clock, /*paced=*/false),
            [path = journal_folder / "journal.sqlite"] { return app::open_app_journal_at(path); });
        operations.list_ports = [count = boards.size()] {
            std::vector<app::PortEntry> ports;
            for (std::size_t k = 0; k < count; ++k)
                ports.push_back(app::simulated_port_entry(k));
            return Result<std::vector<app::PortEntry>>(ports);
        };
        operations.env_is_set = [](const char*) { return false; };
        operations.choose_audio_file = [] {
            return std::optional<std::string>(AUDIO_FIXTURES "/tone_stereo_48000.m4a");
        };
        operations.choose_firmware_file = [this] {
            return std::optional<std::string>(firmware_file.path());
        };
        controller = std::make_unique<app::AppController>(contract, operations);
        QObject::connect(&contract, &MainWindow::status_text_changed,
                         [this] { statuses.push_back(contract.status_text()); });
    }

    // Jobs run on their own threads; the simulated board answers at once on
    // a clock whose waits cost nothing.
    const tovexa::testing::ScratchDir journal_folder{"tovexa-carnet"};
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board =
        std::make_shared<sim::SimulatedBoard>(std::string{}, sim::isp_bootloader_factory());
    sim::SimulatedBoards boards{board};  // the k-th behind the k-th simulated port
    // A maker's image read-protected with CRP1: written without compares.
    tovexa::testing::TempFile firmware_file{
        tovexa::testing::two_unit_image(tovexa::firmware::CRP1)};
    std::unique_ptr<app::AppController> controller;
    QStringList statuses;
};

class TwoBoardsTest : public SimulatedWindowTest {
protected:
    void SetUp() override {
        auto second = std::make_shared<sim::SimulatedBoard>();
        second->set_identity({.serial = "KXV-SECOND"});
        ASSERT_TRUE(second->store_sound({"deux.wav", 4096, 0, 0x21}));
        boards.push_back(std::move(second));
        SimulatedWindowTest::SetUp();
    }
};

TEST_F(TwoBoardsTest, TheListOffersEachBoardAndChoosingOneReadsIt) {
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    ASSERT_TRUE(visible("board_list"));
    QQuickItem* list = item("board_list");
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    EXPECT_EQ(list->property("displayText").toString(),
              q("/dev/cu.wchusbserial-tovexa-simulated · KXV-A4611C98"));
    EXPECT_EQ(list->property("count").toInt(), 2);

    // The user picks the second board with the keyboard.
    list->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Down);
    settle();
    EXPECT_EQ(contract.port_name(), q("/dev/cu.wchusbserial-tovexa-simulated-2"));
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    EXPECT_EQ(text("device_line"), q("Bruiteur KXV-SECOND · 1 son(s)"));
    EXPECT_EQ(contract.sounds(), QStringList{q("deux.wav  ·  0.1 s")});
    EXPECT_EQ(list->property("displayText").toString(),
              q("/dev/cu.wchusbserial-tovexa-simulated-2 · KXV-SECOND"));

    // The window now works on the chosen board.
    focus("format_button");  // scrolled into view if need be
    click("format_button");
    click("erase_button");
    ASSERT_TRUE(wait_for([&] { return !contract.formatting(); }));
    ASSERT_TRUE(wait_for([&] { return contract.info_ready() && contract.sound_count() == 0; }));
    EXPECT_TRUE(boards[1]->sounds().empty());
    EXPECT_EQ(boards[0]->format_date(), sim::SimulatedBoard().format_date()) << "not formatted";
}

TEST_F(SimulatedWindowTest, ReadWriteFormatAndFlash) {
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    EXPECT_EQ(text("device_line"), q("Bruiteur KXV-A4611C98 · 0 son(s)"));
    EXPECT_FALSE(visible("board_list")) << "one board, nothing to choose";
    EXPECT_FALSE(enabled("write_button"));  // no file chosen yet

    click("browse_button");
    // Measured before it is written, with the decoding the write uses.
    ASSERT_TRUE(wait_for([&] { return text("analysis_line").startsWith(q("Durée")); }));
    EXPECT_EQ(text("analysis_line"), q("Durée sur le bruiteur : 0.3 s · place libre : 126.0 s"));
    ASSERT_TRUE(enabled("write_button"));
    focus("write_button");  // scrolled into view if need be
    click("write_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    EXPECT_EQ(contract.status_text(), q("Son écrit avec succès."));
    // The record that confirmed the write comes with its result: the new
    // sound is shown at once, without a second reading.
    EXPECT_TRUE(contract.info_ready());
    // Listed with the figure the line gave before the write.
    EXPECT_EQ(contract.sounds(), QStringList{q("tone_stereo_4800  ·  0.3 s")});
    EXPECT_EQ(text("device_line"), q("Bruiteur KXV-A4611C98 · 1 son(s)"));

    focus("format_button");  // scrolled into view if need be
    click("format_button");
    ASSERT_TRUE(visible("confirm_dialog"));
    click("erase_button");
    ASSERT_TRUE(wait_for([&] { return !contract.formatting(); }));
    EXPECT_EQ(contract.status_text(), q("Opération terminée avec succès."));
    EXPECT_TRUE(contract.info_ready());
    EXPECT_EQ(contract.sound_count(), 0);
    EXPECT_EQ(text("device_line"), q("Bruiteur KXV-A4611C98 · 0 son(s)"));
    EXPECT_TRUE(board->sounds().empty());

    statuses.clear();
    click("firmware_tab");
    focus("flash_button");  // scrolled into view if need be
    settle();
    click("flash_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    QStringList expected{q("Ouverture du port…")};
    for (int k = 1; k <= 9; ++k)
        expected << q("Programmation %1/9…").arg(k);
    expected << q("Programmation terminée avec succès.");
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(text("firmware_progress_text"), q("100 %"));
    EXPECT_EQ(board->running(), sim::Program::Application);
}

// A board left in its bootloader: the device line in amber says so, the
// status line names the button that helps, and a flash gives the board back.
TEST_F(SimulatedWindowTest, ABoardLeftInItsBootloaderIsToldAndFlashedBack) {
    board->edit_flash([](sim::Bytes& flash) { std::fill(flash.begin(), flash.end(), 0xFF); });
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.status_kind() == STATUS_ERROR; }));
    EXPECT_EQ(text("device_line"),
              q("Le bruiteur attend son firmware (programmation interrompue ?)"));
    EXPECT_EQ(colour("device_line"), QColor("#8E5A07")) << "amber, on the light window";
    EXPECT_EQ(contract.status_text(),
              q("Le bruiteur attend son firmware (programmation interrompue ?) — programmez-le : "
                "onglet Firmware, bouton «\u00A0Flasher le firmware\u00A0»"));
    EXPECT_FALSE(contract.info_ready());

    click("firmware_tab");
    ASSERT_TRUE(enabled("flash_button"));
    EXPECT_EQ(text("flash_button"), q("Flasher le firmware"));
    focus("flash_button");  // scrolled into view if need be
    click("flash_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    EXPECT_EQ(contract.status_text(), q("Programmation terminée avec succès."));
    // The board that awaited its firmware is read again.
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    EXPECT_EQ(text("device_line"), q("Bruiteur KXV-A4611C98 · 0 son(s)"));
}

TEST_F(SimulatedWindowTest, TheWriteTakesTheOptionsAsTheBoxesSetThem) {
    // A quiet tone between two pages of silence on each side: trimmed and
    // normalised, two pages of full scale are left.
    std::vector<std::int16_t> samples(2 * audio::PAGE_SAMPLES, 0);
    samples.insert(samples.end(), 2 * audio::PAGE_SAMPLES, 1000);
    samples.insert(samples.end(), 2 * audio::PAGE_SAMPLES, 0);
    const tovexa::testing::ScratchDir folder("tovexa-calme");
    const std::string path = folder / "calme.wav";
    ASSERT_TRUE(audio::write_wav_file(samples, path));
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    contract.set_audio_path(QString::fromStdString(path));
    focus("normalize_box");  // scrolled into view if need be
    click("normalize_box");
    focus("trim_silence_box");
    click("trim_silence_box");
    ASSERT_TRUE(contract.normalize() && contract.trim_silence());
    ASSERT_TRUE(wait_for([&] { return text("analysis_line").startsWith(q("Durée")); }));
    focus("write_button");  // scrolled into view if need be
    click("write_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    EXPECT_EQ(contract.status_text(), q("Son écrit avec succès."));

    std::vector<board::Bytes> pages;
    for (const sim::ReceivedRequest& request : board->received()) {
        if (request.code == board::CMD_SOUND_DATA)
            pages.push_back(request.payload);
    }
    ASSERT_EQ(pages.size(), 3u) << "the blank page and two pages of sound";
    board::Bytes loudest;
    for (std::size_t group = 0; group < audio::PAGE_BYTES / 3; ++group)
        loudest.insert(loudest.end(), {0xFF, 0x7F, 0x7F});
    EXPECT_EQ(pages[1], loudest);
    EXPECT_EQ(pages[2], loudest);
}

TEST_F(SimulatedWindowTest, TheWriteTakesTheSelectionWithItsCutFades) {
    // Three seconds of a steady sound: a cut anywhere is off silence.
    const std::vector<std::int16_t> samples(3 * 44100, 1000);
    const tovexa::testing::ScratchDir folder("tovexa-partie");
    const std::string path = folder / "klaxon.wav";
    ASSERT_TRUE(audio::write_wav_file(samples, path));
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    contract.set_audio_path(QString::fromStdString(path));
    ASSERT_TRUE(wait_for([&] { return contract.sound_seconds() > 0; }));
    EXPECT_TRUE(visible("waveform"));
    contract.set_selection_start(1.0);
    contract.set_selection_end(2.0);
    EXPECT_EQ(text("analysis_line"), q("Sélection : 1.0 s sur 3.0 s · place libre : 126.0 s"));
    focus("write_button");  // scrolled into view if need be
    click("write_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    EXPECT_EQ(contract.status_text(), q("Son écrit avec succès."));

    std::vector<board::Bytes> pages;
    for (const sim::ReceivedRequest& request : board->received()) {
        if (request.code == board::CMD_SOUND_DATA)
            pages.push_back(request.payload);
    }
    // 44 100 samples: 259 whole pages, after the blank one.
    ASSERT_EQ(pages.size(), 260u);
    // The 5 ms fade in: 0, then 1000 × 1/221 = 5, both below the 12 bits.
    EXPECT_EQ(board::Bytes(pages[1].begin(), pages[1].begin() + 3), (board::Bytes{0, 0, 0}));
    // Past the fades, 1000 = 0x03E8 packs into EE 03 03.
    EXPECT_EQ(board::Bytes(pages[100].begin(), pages[100].begin() + 3),
              (board::Bytes{0xEE, 0x03, 0x03}));
}

TEST_F(SimulatedWindowTest, AChosenFirmwareIsNamedAndFlashedWithItsNotice) {
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return contract.info_ready(); }));
    EXPECT_TRUE(text("firmware_line").startsWith(q("Firmware intégré : ")))
        << text("firmware_line").toStdString();

    click("firmware_tab");
    click("firmware_browse_button");
    const QString chosen = q("Fichier choisi : ") + QString::fromStdString(firmware_file.path());
    EXPECT_TRUE(text("firmware_line").startsWith(chosen)) << text("firmware_line").toStdString();
    statuses.clear();
    // The chosen file's longer line may push the button below the window
    // opened for the built-in image: the page scrolls to it.
    focus("flash_button");
    settle();
    click("flash_button");
    ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
    const QString notice = q("\n") + q(firmware::TEXT_READ_PROTECTED);
    EXPECT_EQ(statuses,
              (QStringList{q("Ouverture du port…"), q("Ouverture du port…") + notice,
                           q("Programmation 1/2…") + notice, q("Programmation 2/2…") + notice,
                           q("Programmation terminée avec succès.")}));
    EXPECT_EQ(board->flash()[firmware::CRP_WORD_OFFSET + 3], 0x12)
        << "the chosen image was written";
}

}  // namespace
}  // namespace tovexa::ui::testing
