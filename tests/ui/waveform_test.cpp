// The part to write chosen in the window: the handles and the fields ask
// the contract for new times, by the arrows' steps or by the mouse.

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

class WaveformTest : public WindowTest {
protected:
    // Each test starts from a 10 s sound selected from 2 to 8 s, so tenth and whole-second steps
    // land on round values such as 2.1 and 3.0.
    void SetUp() override {
        WindowTest::SetUp();
        show_board();
        contract.set_audio_path("/home/moi/sons/sirene.wav");
        // Two runs of samples: enough to draw.
        const std::int16_t runs[] = {-1000, 1000, -200, 300};
        // The samples go in as the raw bytes of four 16-bit values in host byte order, 8 bytes in
        // all.
        contract.set_waveform(QByteArray(reinterpret_cast<const char*>(runs), sizeof runs));
        contract.set_sound_seconds(10.0);
        contract.set_selection_start(2.0);
        contract.set_selection_end(8.0);
        // The keyboard and field tests read selection_listed_end while the mouse test reads
        // selection_end, so both start equal at 8.
        contract.set_selection_listed_end(8.0);
        settle();
    }
};

// start and end are the values expected after one press; a field stepped with Up or Down moves by
// the same amounts as its handle.
struct StepCase {
    const char* why;
    const char* control;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double start;  // the contract's times after the key: Début and Fin
    double end;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.why;
}

class KeyboardSteps : public WaveformTest, public ::testing::WithParamInterface<StepCase> {};

// Example: Shift+Down on end_handle takes the end from 8.0 to 7.0, and Up on start_handle counts
// like Right, taking 2.0 to 2.1.
TEST_P(KeyboardSteps, MoveAHandleByATenthOrASecondWithShift) {
    ASSERT_TRUE(visible("waveform"));
    focus(GetParam().control);
    press(GetParam().key, GetParam().modifiers);
    EXPECT_NEAR(contract.selection_start(), GetParam().start, 1e-9);
    EXPECT_NEAR(contract.selection_listed_end(), GetParam().end, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, KeyboardSteps,
    ::testing::Values(
        StepCase{"start handle, right", "start_handle", Qt::Key_Right, Qt::NoModifier, 2.1, 8.0},
        StepCase{"start handle, left", "start_handle", Qt::Key_Left, Qt::NoModifier, 1.9, 8.0},
        StepCase{"start handle, Shift+right", "start_handle", Qt::Key_Right, Qt::ShiftModifier,
                 3.0, 8.0},
        StepCase{"start handle, up", "start_handle", Qt::Key_Up, Qt::NoModifier, 2.1, 8.0},
        StepCase{"end handle, left", "end_handle", Qt::Key_Left, Qt::NoModifier, 2.0, 7.9},
        StepCase{"end handle, Shift+down", "end_handle", Qt::Key_Down, Qt::ShiftModifier, 2.0,
                 7.0},
        StepCase{"start field, up", "start_field", Qt::Key_Up, Qt::NoModifier, 2.1, 8.0},
        StepCase{"end field, Shift+down", "end_field", Qt::Key_Down, Qt::ShiftModifier, 2.0,
                 7.0}),
    ByWhy{});

TEST_F(WaveformTest, FieldsShowTenthsAndTakeWhatIsTyped) {
    EXPECT_EQ(text("start_field"), "2.0");
    contract.set_selection_listed_end(7.25);
    settle();
    // Shown to one decimal place: 7.25 reads 7.3.
    EXPECT_EQ(text("end_field"), "7.3");

    focus("end_field");
    item("end_field")->setProperty("text", "6,4");
    // Return commits the text written straight into the field.
    press(Qt::Key_Return);
    EXPECT_NEAR(contract.selection_listed_end(), 6.4, 1e-9) << "a comma is a decimal point";

    focus("fade_in_field");
    item("fade_in_field")->setProperty("text", "0.5");
    // Leaving the field with Tab commits it as Return does.
    press(Qt::Key_Tab);
    EXPECT_NEAR(contract.fade_in(), 0.5, 1e-9);
}

// The arrows step down to 0 and no further; a minus typed goes on to the
// controller as typed, to be refused with its reason, not dropped.
TEST_F(WaveformTest, TheArrowsStopAtZeroAndATypedMinusIsPassedOn) {
    contract.set_selection_start(0.0);
    contract.set_fade_in(0.0);
    settle();
    focus("start_handle");
    press(Qt::Key_Left);
    EXPECT_EQ(contract.selection_start(), 0.0);
    focus("fade_in_field");
    press(Qt::Key_Down);
    EXPECT_EQ(contract.fade_in(), 0.0);

    // Ctrl+A selects the field's text so the typed -3 replaces it, and the contract must receive
    // -3 unchanged.
    press(Qt::Key_A, Qt::ControlModifier);
    for (char key : {'-', '3'})
        QTest::keyClick(window.get(), key);
    press(Qt::Key_Return);
    EXPECT_EQ(contract.fade_in(), -3.0);
}

TEST_F(WaveformTest, TheMouseMovesTheNearerHandle) {
    QQuickItem* view = item("waveform_view");
    // Maps a fraction of the view's width, at mid-height, to a scene point for a click.
    const auto at = [&](double fraction) {
        return view->mapToScene(QPointF(view->width() * fraction, view->height() / 2)).toPoint();
    };
    // At 10 % of a 10 s sound the click falls near 1 s, nearer the start handle at 2 s, so only
    // the start moves; at 90 % it falls near 9 s, nearer the end at 8 s.
    click_at(at(0.1));
    EXPECT_NEAR(contract.selection_start(), 1.0, 0.1);
    EXPECT_EQ(contract.selection_end(), 8.0);
    click_at(at(0.9));
    EXPECT_NEAR(contract.selection_end(), 9.0, 0.1);
    EXPECT_NEAR(contract.selection_start(), 1.0, 0.1);
}

TEST_F(WaveformTest, TheCutFadeBoxWritesTheContract) {
    EXPECT_TRUE(contract.cut_fades()) << "on by default";
    click("cut_fades_box");
    EXPECT_FALSE(contract.cut_fades());
}

TEST_F(WaveformTest, NothingIsShownBeforeASoundIsAnalysed) {
    // A length of 0 means no sound has been analysed, and the loader must then hold no waveform
    // item.
    contract.set_sound_seconds(0.0);
    settle();
    // The loader lets its item go with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(visible("waveform_loader"));
    EXPECT_EQ(window->findChild<QQuickItem*>(QStringLiteral("waveform")), nullptr)
        << "not even made: the first frame does not wait for it";
    contract.set_sound_seconds(4.0);
    settle();
    ASSERT_TRUE(visible("waveform")) << "made when a sound is there";
    // The end field shows the listed end of 8.0 kept from SetUp, though the new length is 4 s.
    EXPECT_EQ(text("end_field"), "8.0") << "bound to the contract from the start";
}

}  // namespace
}  // namespace tovexa::ui::testing
