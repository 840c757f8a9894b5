/*
 * Checks that closing waits for a running board job. With nothing running, request_close returns
 * true at once. While a write, format or flash is held at the fake board's gate, it returns false
 * and shows TEXT_CLOSE_HELD as a warning (status kind 1). That notice must survive progress
 * updates, and close_ready fires exactly once, after the gate opens and the job finishes. A
 * QWindow passed to guard_close refuses to close during a job and then closes itself when the job
 * ends.
 */
#include <QSignalSpy>
#include <QWindow>

#include "app/controller/controller_texts.h"
#include "controller_fixture.h"

namespace tovexa::app::testing {
namespace {

using tovexa::app::testing::PrintTo;

TEST_F(ControllerTest, CloseIsFreeWhileNothingRuns) {
    EXPECT_TRUE(controller->request_close());
    EXPECT_EQ(window.status_text(), "Prêt.");
}

struct HeldCase {
    const char* why;
    JobKind kind;
    bool succeed;
    const char* final_text;
};

class CloseHeldTest : public ControllerTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(CloseHeldTest, WaitsForTheJobThenCloses) {
    const HeldCase& c = GetParam();
    board->ports = std::vector<PortEntry>{usb_port("/dev/tovex", 1, 2, "TOVEX")};
    board->gate = std::make_shared<Gate>();
    board->progress_steps = {3};
    // A default Status means success; the failure text reappears as "Erreur : coupé".
    board->job_result = c.succeed ? Status{} : Status{fail("coupé")};
    // Counts close_ready emissions, which must stay 0 until the job ends.
    QSignalSpy ready(controller.get(), &AppController::close_ready);

    if (c.kind == JobKind::WriteSound)
        controller->write_sound();
    if (c.kind == JobKind::FormatMemory)
        controller->format_memory();
    if (c.kind == JobKind::FlashFirmware)
        controller->flash_firmware();

    EXPECT_FALSE(controller->request_close());
    EXPECT_EQ(window.status_kind(), 1);
    EXPECT_EQ(window.status_text(), q(TEXT_CLOSE_HELD));
    // The write and the flash report their progress before they wait.
    ASSERT_TRUE(pump_until([&] {
        return !board->seen().empty() &&
               (c.kind == JobKind::FormatMemory || window.progress() + window.flash_progress() > 0.0f);
    }));
    EXPECT_EQ(window.status_text(), q(TEXT_CLOSE_HELD)) << "progress must not hide the notice";
    EXPECT_EQ(ready.count(), 0);

    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !window.busy(); }));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(window.status_text(), q(c.final_text));
    // Ending the job while a close waits must not start a new port listing.
    EXPECT_EQ(board->list_ports_calls, 0) << "no new reading on the way out";
}

INSTANTIATE_TEST_SUITE_P(
    Close, CloseHeldTest,
    ::testing::Values(HeldCase{"write", JobKind::WriteSound, true, "Son écrit avec succès."},
                      HeldCase{"format", JobKind::FormatMemory, true,
                               "Opération terminée avec succès."},
                      HeldCase{"flash, with progress on the way", JobKind::FlashFirmware, true,
                               "Programmation terminée avec succès."},
                      HeldCase{"failed write", JobKind::WriteSound, false, "Erreur : coupé"}),
    ByWhy{});

// The window's close is blocked while the flash waits at the gate, and it hides on its own once
// the job ends.
TEST_F(ControllerTest, GuardedWindowStaysOpenUntilTheJobEnds) {
    QWindow shown;
    shown.resize(100, 100);
    shown.show();
    controller->guard_close(shown);
    board->gate = std::make_shared<Gate>();

    controller->flash_firmware();
    // close returns false because the guard refused the close event.
    EXPECT_FALSE(shown.close());
    EXPECT_TRUE(shown.isVisible());

    board->gate->open();
    ASSERT_TRUE(pump_until([&] { return !shown.isVisible(); }));
}

TEST_F(ControllerTest, GuardedWindowClosesAtOnceWhenIdle) {
    QWindow shown;
    shown.show();
    controller->guard_close(shown);
    // With no job running, the guard lets the close through at once.
    EXPECT_TRUE(shown.close());
    EXPECT_FALSE(shown.isVisible());
}

}  // namespace
}  // namespace tovexa::app::testing
