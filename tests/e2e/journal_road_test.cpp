// The journal through the real window, controller and operations, against
// the simulated board: every write kept, a sound removed, the set restored
// after a format, copied onto a second board, and a restore cut short that
// leaves « Restaurer les sons » offered.

#include <QApplication>
#include <chrono>

#include "app/application_operations.h"
#include "app/controller/app_controller.h"
#include "app/journal_ops/app_journal.h"
#include "app/ports/list_ports.h"
#include "audio/wav_output.h"
#include "board/frame.h"
#include "journal/journal.h"
#include "qt_support.h"
#include "scratch_dir.h"
#include "sim/simulated_board.h"
#include "sim/simulated_port_device.h"
#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

// Registers an environment that provides the QApplication for every test in this binary;
// GoogleTest takes ownership of it. The variable exists only so that this runs at static
// initialization.
[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QApplication>);

template <typename Predicate>
bool wait_for(Predicate done) {
    // Pumps events until `done` holds or 60 seconds pass. A false result lets the ASSERT_TRUE
    // around the call fail instead of hanging.
    return tovexa::testing::pump_until(done, std::chrono::seconds(60));
}

// The pages of sound a board received since its `from`-th request, per
// sound written.
std::vector<std::vector<board::Bytes>> sounds_received(const sim::SimulatedBoard& board,
                                                       std::size_t from = 0) {
    std::vector<std::vector<board::Bytes>> sounds;
    const auto received = board.received();
    for (std::size_t k = from; k < received.size(); ++k) {
        // Each begin command opens a new sound, and each data payload joins the last one. Data met
        // before any begin, when `from` falls inside a sound, is dropped. For example, begin, a,
        // b, begin, c gives {{a, b}, {c}}.
        if (received[k].code == board::CMD_SOUND_BEGIN)
            sounds.emplace_back();
        else if (received[k].code == board::CMD_SOUND_DATA && !sounds.empty())
            sounds.back().push_back(received[k].payload);
    }
    return sounds;
}

std::vector<std::string> names_on(const sim::SimulatedBoard& board) {
    std::vector<std::string> names;
    // In the order the board lists its stored sounds.
    for (const sim::StoredSound& sound : board.sounds())
        names.push_back(sound.name);
    return names;
}

// Two simulated boards on one unpaced link, and a controller whose operations open the journal at
// journal_path.
class JournalRoadTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(folder.path().empty());
        // The second board is pushed after `board`, so it is index 1 in `boards`, in the listed
        // ports and in the copy choices.
        auto second = std::make_shared<sim::SimulatedBoard>();
        second->set_identity({.serial = "KXV-SECOND"});
        boards.push_back(std::move(second));
        // The opener captures `this` and reads journal_path each time it runs, so a test that
        // changes journal_path before any job moves the journal.
        app::Operations operations =
            app::application_operations(sim::simulated_connector(boards, clock, /*paced=*/false),
                                        [this] { return app::open_app_journal_at(journal_path); });
        // Captures the count at SetUp, which is two boards, and lists one simulated entry per
        // index.
        operations.list_ports = [count = boards.size()] {
            std::vector<app::PortEntry> ports;
            for (std::size_t k = 0; k < count; ++k)
                ports.push_back(app::simulated_port_entry(k));
            return Result<std::vector<app::PortEntry>>(ports);
        };
        // Reports every environment variable as unset.
        operations.env_is_set = [](const char*) { return false; };
        controller = std::make_unique<app::AppController>(contract, operations);
    }

    // A steady sound of `pages` pages of `level`, in the folder.
    std::string sound_file(const std::string& name, std::size_t pages, std::int16_t level) {
        const std::string path = folder / name;
        // Each page is 4 × PAGE_SAMPLES samples at one constant level. With a different level per
        // file, each sound's pages differ, so they can be told apart when compared.
        const std::vector<std::int16_t> samples(pages * 4 * audio::PAGE_SAMPLES, level);
        EXPECT_TRUE(audio::write_wav_file(samples, path));
        return path;
    }
    void write(const std::string& path) {
        contract.set_audio_path(QString::fromStdString(path));
        // The write button is only checked once the analysis line shows "Durée", meaning the file
        // has been read.
        ASSERT_TRUE(wait_for([&] { return text("analysis_line").startsWith(q("Durée")); }));
        ASSERT_TRUE(enabled("write_button"));
        // The button as QML sends it: the list grows under it, write after
        // write, and the page's scrolling is not what this road tries.
        emit contract.write_sound();
        // Waits for the job to end before reading the status, which is set when the job finishes.
        ASSERT_TRUE(wait_for([&] { return !contract.busy(); }));
        ASSERT_TRUE(contract.status_text().startsWith(q("Son écrit avec succès.")));
    }
    void detect() {
        click("detect_button");
        // Both flags must be set: board info and the journal come back separately.
        ASSERT_TRUE(wait_for([&] { return contract.info_ready() && contract.journal_ready(); }));
    }
    void format() {
        focus("format_button");
        click("format_button");
        // The erase button confirms the format that format_button asks for.
        click("erase_button");
        ASSERT_TRUE(wait_for([&] { return !contract.busy() && contract.info_ready(); }));
    }
    // Three sounds written through the window on the first board.
    void write_three() {
        detect();
        write(sound_file("un.wav", 3, 1000));
        write(sound_file("deux.wav", 4, 2000));
        write(sound_file("trois.wav", 2, 3000));
        // Confirms the board stores the three sounds in write order before any test goes on.
        ASSERT_EQ(names_on(*board), (std::vector<std::string>{"un.wav", "deux.wav", "trois.wav"}));
    }
    // The list's lines are made at the window's next frame.
    bool shown(const char* name) const {
        auto* found = find_item(name);
        return found != nullptr && found->isVisible();
    }
    // Idle, not reading, and board info in hand: the state after a job and the board's re-reading.
    bool done() const { return !contract.busy() && !contract.reading() && contract.info_ready(); }

    // Declared before journal_path, which is built from it; members are initialized in declaration
    // order.
    const tovexa::testing::ScratchDir folder{"tovexa-carnet-fenetre"};
    // Read by each job's own opening of the journal, before any job runs.
    std::string journal_path = folder / "journal.sqlite";
    serial::ManualClock clock;
    std::shared_ptr<sim::SimulatedBoard> board = std::make_shared<sim::SimulatedBoard>();
    // `board` is index 0 and the one detected by default.
    sim::SimulatedBoards boards{board};
    std::unique_ptr<app::AppController> controller;
};

TEST_F(JournalRoadTest, EveryWriteIsKeptAndRemovingTheSecondWritesTheOthersBackAsSent) {
    write_three();
    EXPECT_EQ(contract.sounds_kept(), (QList<bool>{true, true, true}));
    EXPECT_FALSE(contract.restore_offered()) << "the board holds its whole set";
    // The mark exists only once the list line has been drawn.
    ASSERT_TRUE(wait_for([&] { return shown("sound_mark_1"); }));
    EXPECT_EQ(text("sound_mark_1"), q("au carnet"));
    const auto first_sent = sounds_received(*board);
    ASSERT_EQ(first_sent.size(), 3u);

    // Counts the requests already received, so only what the removal sends is read afterwards.
    const std::size_t before = board->received().size();
    // Index 1 is the second sound; the dialog text numbers it from one, "son 2".
    focus("remove_button_1");
    click("remove_button_1");
    ASSERT_TRUE(visible("remove_dialog"));
    EXPECT_TRUE(contract.remove_messages()[1].startsWith(q("Retrait du son 2 « deux.wav »")))
        << contract.remove_messages()[1].toStdString();
    click("remove_confirm_button");
    ASSERT_TRUE(wait_for([&] { return done(); }));
    EXPECT_EQ(contract.status_text(), q("Opération terminée avec succès."));
    EXPECT_EQ(names_on(*board), (std::vector<std::string>{"un.wav", "trois.wav"}));
    // The removal writes back the first and third sounds, and each must carry exactly the pages
    // first sent.
    const auto rewritten = sounds_received(*board, before);
    ASSERT_EQ(rewritten.size(), 2u);
    EXPECT_EQ(rewritten[0], first_sent[0]) << "written back byte for byte";
    EXPECT_EQ(rewritten[1], first_sent[2]);
    EXPECT_EQ(contract.sounds_kept(), (QList<bool>{true, true}));
    EXPECT_FALSE(contract.restore_offered()) << "a remove is what the owner meant";
}

TEST_F(JournalRoadTest, AFormatOffersTheSetBackAndTheRestoreWritesIt) {
    write_three();
    const auto first_sent = sounds_received(*board);
    format();
    // The journal is read again after the format before the offer can show.
    ASSERT_TRUE(wait_for([&] { return contract.journal_ready(); }));
    EXPECT_TRUE(board->sounds().empty());
    ASSERT_TRUE(contract.restore_offered());
    EXPECT_TRUE(visible("restore_button"));
    EXPECT_EQ(text("restore_button"), q("Restaurer les sons"));
    EXPECT_EQ(contract.restore_reason(), QString());

    // From here on, only the restore's own requests are compared with the first writes.
    const std::size_t before = board->received().size();
    click("restore_button");
    ASSERT_TRUE(visible("restore_dialog"));
    EXPECT_TRUE(contract.restore_message().startsWith(q("Restauration de 3 sons")))
        << contract.restore_message().toStdString();
    click("restore_confirm_button");
    ASSERT_TRUE(wait_for([&] { return done(); }));
    EXPECT_EQ(contract.status_text(), q("Opération terminée avec succès."));
    EXPECT_EQ(names_on(*board), (std::vector<std::string>{"un.wav", "deux.wav", "trois.wav"}));
    // All three sounds, in order, with the same pages as when they were written.
    EXPECT_EQ(sounds_received(*board, before), first_sent);
    EXPECT_FALSE(contract.restore_offered());
    EXPECT_FALSE(visible("restore_button"));
}

TEST_F(JournalRoadTest, ARestoreCutShortLeavesTheOfferUnderTheFailureThatNamesIt) {
    write_three();
    format();
    ASSERT_TRUE(contract.restore_offered());
    // The second sound's end is acknowledged and nothing stored.
    board->set_faults({.forget_sound = 1});
    click("restore_button");
    click("restore_confirm_button");
    // The journal must be read again after the failure, since the offer comes from it.
    ASSERT_TRUE(wait_for([&] { return done() && contract.journal_ready(); }));
    EXPECT_EQ(contract.status_kind(), STATUS_ERROR);
    // The button name is set between non-breaking spaces, U+00A0.
    EXPECT_TRUE(
        contract.status_text().endsWith(q("relancez : bouton «\u00A0Restaurer les sons\u00A0»")))
        << contract.status_text().toStdString();
    // The forgotten sound leaves the set short, whatever stored before it.
    EXPECT_LT(board->sounds().size(), 3u);
    ASSERT_TRUE(contract.restore_offered()) << "the journal keeps the set to finish the job";

    // The offer finishes it.
    click("restore_button");
    click("restore_confirm_button");
    ASSERT_TRUE(wait_for([&] { return done(); }));
    EXPECT_EQ(contract.status_text(), q("Opération terminée avec succès."));
    EXPECT_EQ(names_on(*board), (std::vector<std::string>{"un.wav", "deux.wav", "trois.wav"}));
    EXPECT_FALSE(contract.restore_offered());
}

TEST_F(JournalRoadTest, TheSetIsCopiedOntoTheOtherBoardAndANewBoardIsOfferedIt) {
    write_three();
    const auto first_sent = sounds_received(*board);
    // Two boards listed by the list_ports set in SetUp.
    ASSERT_EQ(contract.board_ports().size(), 2);
    // The second board, new to the journal and empty, is offered the first's.
    contract.set_port_name(contract.board_ports()[1]);
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return done() && contract.journal_ready(); }));
    ASSERT_TRUE(contract.restore_offered());
    // The label names the board whose set is offered.
    EXPECT_EQ(contract.restore_label(), q("Restaurer les sons de KXV-A4611C98"));

    // Copied from the first board shown instead.
    contract.set_port_name(contract.board_ports()[0]);
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return done() && contract.journal_ready(); }));
    EXPECT_EQ(contract.copy_reason(), QString());
    focus("copy_button");
    click("copy_button");
    ASSERT_TRUE(visible("copy_dialog"));
    // The confirm button stays disabled until a target is chosen; copy_choice_1 is the second
    // board.
    EXPECT_FALSE(enabled("copy_confirm_button")) << "no board chosen yet";
    click("copy_choice_1");
    click("copy_confirm_button");
    ASSERT_TRUE(wait_for([&] { return done(); }));
    EXPECT_EQ(contract.status_text(), q("Opération terminée avec succès."));
    EXPECT_EQ(names_on(*boards[1]), (std::vector<std::string>{"un.wav", "deux.wav", "trois.wav"}));
    EXPECT_EQ(sounds_received(*boards[1]), first_sent);
    // The copy leaves the source board's sounds as they were.
    EXPECT_EQ(names_on(*board), (std::vector<std::string>{"un.wav", "deux.wav", "trois.wav"}));
}

TEST_F(JournalRoadTest, AJournalThatCannotBeOpenedStopsNoWriteAndTheStatusSaysWhy) {
    // A folder that cannot be made.
    journal_path = "/proc/tovexa-pas-ici/journal.sqlite";
    click("detect_button");
    ASSERT_TRUE(wait_for([&] { return done(); }));
    EXPECT_FALSE(contract.journal_ready());
    EXPECT_TRUE(contract.journal_problem().startsWith(q("Le carnet /proc/tovexa-pas-ici/")))
        << contract.journal_problem().toStdString();
    // The write still reaches the board, and the status then adds a journal line saying why the
    // sound was not recorded.
    write(sound_file("un.wav", 3, 1000));
    EXPECT_EQ(names_on(*board), (std::vector<std::string>{"un.wav"}));
    EXPECT_TRUE(contract.status_text().startsWith(
        q("Son écrit avec succès.\nLe son n'a pas été inscrit au carnet : le carnet "
          "/proc/tovexa-pas-ici/journal.sqlite ne peut pas être ouvert")))
        << contract.status_text().toStdString();
    EXPECT_FALSE(contract.restore_offered());
}

}  // namespace
}  // namespace tovexa::ui::testing
