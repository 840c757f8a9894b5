/*
 * Checks that a drag of two local sound files onto the window is handled according to each case's
 * `taken` flag. When the drop should be taken, the drag-enter is accepted and the whole drop
 * reaches the controller's drop_audio signal. When it should not, the drag-enter is refused and
 * nothing is emitted. Each case sets the connection, busy and dialog state on the contract and
 * lets events settle. It then sends a drag-enter and a drop at the centre of a named control.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// One row of the table: the board state, whether the format confirmation is open, the control
// aimed at, and whether the drop is accepted; why names the case in the test output through ByWhy.
struct DropCase {
    const char* why;
    bool connected, busy, dialog;
    const char* at;  // the control the file is dropped on
    bool taken;
};

class DropTest : public WindowTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, TakenOnlyWhenOuvrirWouldBe) {
    const DropCase& c = GetParam();
    contract.set_device_connected(c.connected);
    // info_ready follows connected, so a connected case also has its board information ready, as
    // show_board sets it.
    contract.set_info_ready(c.connected);
    contract.set_busy(c.busy);
    window->setProperty("format_confirm_open", c.dialog);
    settle();
    std::vector<QList<QUrl>> dropped;
    QObject::connect(&contract, &MainWindow::drop_audio,
                     [&](const QList<QUrl>& urls) { dropped.push_back(urls); });
    const QList<QUrl> urls = {QUrl::fromLocalFile("/sons/a.wav"),
                              QUrl::fromLocalFile("/sons/b.wav")};
    QMimeData files;
    files.setUrls(urls);
    const QPoint at = centre_of(c.at);

    // The refusal must already show on the enter event, so its acceptance is checked before the
    // drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken) << "a refusal shows on entry";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    settle();

    // A taken drop must arrive as one signal carrying both URLs in order; a refused one must emit
    // nothing, so the expected list stays empty.
    std::vector<QList<QUrl>> expected;
    if (c.taken)
        expected.push_back(urls);
    EXPECT_EQ(dropped, expected) << "the controller gets the whole drop";
}

INSTANTIATE_TEST_SUITE_P(
    Drop, DropTest,
    ::testing::Values(DropCase{"on the list", true, false, false, "sounds_list", true},
                      DropCase{"on the header, far from the field", true, false, false, "header",
                               true},
                      DropCase{"on the status line", true, false, false, "status_box", true},
                      DropCase{"busy", true, true, false, "sounds_list", false},
                      DropCase{"no board", false, false, false, "sounds_list", false},
                      DropCase{"behind the dialog", true, false, true, "confirm_card", false}),
    ByWhy{});

}  // namespace
}  // namespace tovexa::ui::testing
