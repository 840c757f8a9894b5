/*
 * Loads the main QML window over a MainWindow contract, shows it and waits until it is exposed and
 * active. It then gives tests lookups by objectName and keyboard and mouse helpers. Every input
 * helper processes pending events after sending, so the QML has reacted before any check. item
 * records a failure when a name is missing, while find_item returns null quietly.
 */
#pragma once
// The real QML window on a contract object, rendered offscreen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "qt_support.h"
#include "ui/main_window.h"
#include "ui/window_loader.h"

// Prints colours as #AARRGGBB in test failure messages.
inline void PrintTo(const QColor& colour, std::ostream* os) {
    *os << colour.name(QColor::HexArgb).toStdString();
}

namespace tovexa::ui::testing {

using tovexa::testing::ByWhy;
using tovexa::testing::PrintTo;
using tovexa::testing::q;
using QtEnvironment = tovexa::testing::QtAppEnvironment<QGuiApplication>;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = load_main_window(engine, contract);
        ASSERT_TRUE(loaded) << loaded.error();
        window = std::move(*loaded);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Shortcuts act in the active window only.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Presence is checked with EXPECT so the test goes on; the returned pointer is null on a miss.
    QQuickItem* item(const char* name) const {
        auto* found = find_item(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Null when there is none. A view's delegates have no QObject parent:
    // they are found through the items' tree.
    QQuickItem* find_item(const char* name) const {
        const QString wanted = QString::fromLatin1(name);
        if (auto* found = window->findChild<QQuickItem*>(wanted))
            return found;
        return find_in_tree(window->contentItem(), wanted);
    }
    // Depth-first in child order, so when names repeat the first match in that order wins.
    static QQuickItem* find_in_tree(QQuickItem* root, const QString& name) {
        if (root == nullptr)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems()) {
            if (auto* found = find_in_tree(child, name))
                return found;
        }
        return nullptr;
    }
    bool enabled(const char* name) const { return item(name)->isEnabled(); }
    bool visible(const char* name) const { return item(name)->isVisible(); }
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    // An item without a color property yields an invalid QColor.
    QColor colour(const char* name) const { return item(name)->property("color").value<QColor>(); }

    QPoint centre_of(const char* name) const {
        QQuickItem* target = item(name);
        // The centre is mapped to scene coordinates and rounded to whole pixels by toPoint.
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click_at(QPoint point) {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, point);
        QCoreApplication::processEvents();
    }
    void click(const char* name) { click_at(centre_of(name)); }
    void settle() { QCoreApplication::processEvents(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, modifiers);
        settle();
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    // Tab as the reason makes controls that draw their focus frame only for keyboard focus show
    // it.
    void focus(const char* name) { item(name)->forceActiveFocus(Qt::TabFocusReason); }
    // A connected board with its information read: the base state most tests start from.
    void show_board() {
        contract.set_device_connected(true);
        contract.set_info_ready(true);
        settle();
    }

    // Declared before the engine and the window, so at teardown the window goes first, then the
    // engine, then the contract.
    MainWindow contract;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace tovexa::ui::testing
