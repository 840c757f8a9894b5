/*
 * Drives the format confirmation and the formatting overlay through the window fixture, counting
 * the contract's format_memory and detect signals to see which clicks reach them. The confirmation
 * opens from format_button and closes through cancel_button or erase_button. While it or the
 * overlay is up, clicks behind it must go nowhere. A last test resizes the window and checks that
 * both cards keep their fixed sizes and stay centred.
 */
#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

TEST_F(WindowTest, FormatAsksFirstAndTheDimmedAreaIgnoresClicks) {
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    settle();
    int formats = 0;
    int detects = 0;
    QObject::connect(&contract, &MainWindow::format_memory, [&] { ++formats; });
    QObject::connect(&contract, &MainWindow::detect, [&] { ++detects; });
    const QPoint detect_button = centre_of("detect_button");

    click("format_button");
    EXPECT_TRUE(visible("confirm_dialog"));
    EXPECT_EQ(formats, 0) << "the button only opens the dialog";

    click_at(detect_button);
    // A point at the window's corner tries the dimmed area away from any button.
    click_at(QPoint(2, 2));
    EXPECT_TRUE(visible("confirm_dialog"));
    EXPECT_EQ(detects, 0) << "nothing behind the dimming layer can be reached";

    click("cancel_button");
    EXPECT_FALSE(visible("confirm_dialog"));
    EXPECT_EQ(formats, 0);
}

TEST_F(WindowTest, EraseClosesTheDialogBeforeFormatting) {
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    settle();
    std::vector<bool> dialog_open_at_call;
    QObject::connect(&contract, &MainWindow::format_memory, [&] {
        // Records whether the window still holds the dialog open at the moment the signal fires; a
        // single false means erase closes first and formats once.
        dialog_open_at_call.push_back(window->property("format_confirm_open").toBool());
    });
    click("format_button");
    click("erase_button");
    EXPECT_EQ(dialog_open_at_call, std::vector<bool>{false});
    EXPECT_FALSE(visible("confirm_dialog"));
}

TEST_F(WindowTest, FormattingOverlayAbsorbsClicksUntilCleared) {
    int detects = 0;
    QObject::connect(&contract, &MainWindow::detect, [&] { ++detects; });
    const QPoint detect_button = centre_of("detect_button");

    contract.set_formatting(true);
    settle();
    EXPECT_TRUE(visible("formatting_overlay"));
    EXPECT_FALSE(visible("confirm_dialog"));
    click_at(detect_button);
    EXPECT_EQ(detects, 0);

    contract.set_formatting(false);
    settle();
    EXPECT_FALSE(visible("formatting_overlay"));
    click_at(detect_button);
    EXPECT_EQ(detects, 1) << "the same click reaches the button once the overlay is gone";
}

TEST_F(WindowTest, CardsStayCentredAndSizedAfterAResize) {
    window->setProperty("format_confirm_open", true);
    contract.set_formatting(true);
    // At 521 wide the confirm card's left edge must sit at (521 − 380) / 2 = 70.5, so a half-pixel
    // position is expected, not a rounded one.
    for (const QSize size : {QSize(600, 540), QSize(900, 700), QSize(521, 800)}) {
        window->resize(size);
        settle();
        // Centring is checked against the size the window reports after settling.
        const int width = window->width();
        const int height = window->height();
        for (const auto& [name, card] :
             {std::pair{"confirm_card", QSizeF(380, 190)}, {"formatting_card", QSizeF(240, 150)}}) {
            QQuickItem* found = item(name);
            EXPECT_EQ(found->size(), card) << name;
            const QPointF at = found->mapToScene(QPointF(0, 0));
            EXPECT_DOUBLE_EQ(at.x(), (width - card.width()) / 2) << name << " at " << width;
            EXPECT_DOUBLE_EQ(at.y(), (height - card.height()) / 2) << name << " at " << height;
        }
    }
}

}  // namespace
}  // namespace tovexa::ui::testing
