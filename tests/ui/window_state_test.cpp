// What the window shows of the board's reading and of each kind of job, and
// how it fits its minimum size whatever it holds.

#include <QQuickItem>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// The exact text each board action must carry in why_disabled during a reading; any change of
// wording in the window must be made here too.
constexpr const char* READING_REASON = "Lecture du bruiteur en cours : attendez qu'elle se termine.";

// The audio path leaves the reading as the only thing holding write_button back, and clearing the
// flag must bring all three actions back.
TEST_F(WindowTest, WhileTheBoardIsReadEveryActionOnItSaysWhy) {
    show_board();
    contract.set_audio_path("/a.wav");
    contract.set_reading(true);
    settle();

    for (const char* action : {"write_button", "format_button", "flash_button"}) {
        EXPECT_FALSE(enabled(action)) << action;
        EXPECT_EQ(item(action)->property("why_disabled").toString(), q(READING_REASON)) << action;
    }
    EXPECT_TRUE(enabled("detect_button")) << "a new request waits for the reading";
    EXPECT_TRUE(enabled("browse_button")) << "choosing a file does not touch the board";

    contract.set_reading(false);
    settle();
    for (const char* action : {"write_button", "format_button", "flash_button"})
        EXPECT_TRUE(enabled(action)) << action;
}

// One row per kind of job: flashing picks a flash over a sound write, and the texts are what the
// two progress labels and the flash button must read.
struct JobCase {
    const char* why;
    bool flashing;
    const char* sounds_text;
    const char* firmware_text;
    const char* flash_button;
};

class OwnJobTest : public WindowTest, public ::testing::WithParamInterface<JobCase> {};

// Distinct values, 0.3 and 0.8, catch a tab showing the other's progress; busy is on in both rows,
// so flashing alone decides, and only a flash empties the sounds label.
TEST_P(OwnJobTest, EachTabFollowsItsOwnKindOfJob) {
    const JobCase& c = GetParam();
    show_board();
    contract.set_progress(0.3f);
    contract.set_flash_progress(0.8f);
    contract.set_busy(true);
    contract.set_flashing(c.flashing);
    settle();

    EXPECT_FLOAT_EQ(item("sounds_progress")->property("value").toFloat(), 0.3f);
    EXPECT_FLOAT_EQ(item("firmware_progress")->property("value").toFloat(), 0.8f);
    EXPECT_EQ(text("sounds_progress_text"), q(c.sounds_text));
    EXPECT_EQ(text("firmware_progress_text"), q(c.firmware_text));
    EXPECT_EQ(text("flash_button"), q(c.flash_button));
}

INSTANTIATE_TEST_SUITE_P(
    Window, OwnJobTest,
    ::testing::Values(JobCase{"a sound write", false, "30 %", "80 %", "Flasher le firmware"},
                      JobCase{"a flash", true, "", "80 %", "Programmation…"}),
    ByWhy{});

// The most the window may hold: three boards, a long device line, three
// sounds with their notice, and the analysis line.
void fill(MainWindow& contract) {
    // The third board's serial is empty, beside two with text.
    contract.set_board_ports({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
    contract.set_board_serials({"KXV-A4611C98", "KXV-A4611C99", ""});
    contract.set_port_name("/dev/ttyUSB0");
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    contract.set_device_status("Bruiteur KXV-A4611C98 · 3 son(s)");
    contract.set_memory_text("Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)");
    // A count of three brings the limit notice in, as EnablingTest's rows show, adding its height
    // to the sounds page.
    contract.set_sounds({"a.wav  ·  1.0 s", "b.wav  ·  2.0 s", "c.wav  ·  3.0 s"});
    contract.set_sound_count(3);
    contract.set_audio_path("/tmp/sirene.wav");
    contract.set_analysis_text("3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres.");
    contract.set_analysis_tone(ANALYSIS_WARNING);
    contract.set_sound_fits(false);
    contract.set_status_text("Erreur : ouverture /dev/ttyUSB0 échouée: Device or resource busy");
    contract.set_status_kind(STATUS_ERROR);
}

// Scene coordinates let items under different parents, such as the title and its header, be
// compared directly.
QRectF scene_rect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The height of what a page's scroller holds.
qreal content_height(QQuickItem* scroller) {
    // A missing property reads as zero, since an invalid QVariant converts to 0.
    return scroller->property("contentHeight").toReal();
}

// At the 520 by 480 minimum, with everything fill() sets, nothing may spill: the page scrolls
// rather than squeeze the list under 120.
TEST_F(WindowTest, HoldsItsMinimumSizeWhateverItShows) {
    fill(contract);
    settle();
    EXPECT_EQ(window->minimumHeight(), 480);
    EXPECT_EQ(window->minimumWidth(), 520);

    window->resize(520, 480);
    // The height is polled, and the test stops if it never reads 480, so no layout check runs
    // against the earlier size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == 480; }));
    settle();

    // The title is whole, in a smaller font if need be, inside the header.
    QQuickItem* title = item("header_title");
    EXPECT_FALSE(title->property("truncated").toBool());
    // Half a pixel of slack absorbs fractional scene positions; the title must end at least 12 px
    // inside the header.
    EXPECT_LE(scene_rect(title).right(), scene_rect(item("header")).right() - 12 + 0.5);
    // The status line stays inside the window, below the tabs.
    const QRectF status = scene_rect(item("status_box"));
    EXPECT_LE(status.bottom(), 480.5);
    EXPECT_GE(status.top(), scene_rect(item("sounds_scroller")).bottom());
    // The sound list keeps its minimum, and the rows scroll to the last.
    EXPECT_GE(item("sounds_list")->height(), 120.0);
    QQuickItem* scroller = item("sounds_scroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_GT(content_height(scroller), scroller->height());
    // contentY at content height minus view height is the last scroll position, where the notice
    // must end inside the view.
    scroller->setProperty("contentY", content_height(scroller) - scroller->height());
    settle();
    EXPECT_LE(scene_rect(item("limit_notice")).bottom(), scene_rect(item("sounds_scroller")).bottom());
}

// A content height equal to the view's means nothing scrolls, and the spare height goes to the
// list, past its 120 minimum.
TEST_F(WindowTest, ARoomyWindowGivesTheSoundListTheRoomAndNothingScrolls) {
    fill(contract);
    window->resize(600, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == 900; }));
    settle();
    QQuickItem* scroller = item("sounds_scroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(content_height(scroller), scroller->height());
    EXPECT_GT(item("sounds_list")->height(), 120.0);
}

// Even with one fitting sound the page is asserted to overflow, so format_button coming into view
// after focus shows the page scrolled to it.
TEST_F(WindowTest, AControlReachedByTheKeyboardComesIntoView) {
    fill(contract);
    contract.set_sound_count(1);
    contract.set_sound_fits(true);
    window->resize(520, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == 480; }));
    settle();
    QQuickItem* scroller = item("sounds_scroller");
    ASSERT_NE(scroller, nullptr);
    ASSERT_GT(content_height(scroller), scroller->height());

    focus("format_button");
    settle();
    const QRectF button = scene_rect(item("format_button"));
    const QRectF view = scene_rect(item("sounds_scroller"));
    EXPECT_GE(button.top(), view.top() - 0.5);
    EXPECT_LE(button.bottom(), view.bottom() + 0.5);
}

}  // namespace
}  // namespace tovexa::ui::testing
