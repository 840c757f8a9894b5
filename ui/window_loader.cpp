#include "ui/window_loader.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QStyleHints>
#include <QUrl>

#include "ui/waveform_view.h"

namespace tovexa::ui {

Result<std::unique_ptr<QQuickWindow>> load_main_window(QQmlEngine& engine, MainWindow& contract) {
    register_waveform_view();
    // macOS lets Tab reach text fields only, unless the user turned on
    // keyboard navigation: a window of buttons would then be out of reach.
    QGuiApplication::styleHints()->setTabFocusBehavior(Qt::TabFocusAllControls);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/tovexa/Main.qml")));
    if (component.isError())
        return fail(component.errorString().toStdString());

    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("contract"), QVariant::fromValue(static_cast<QObject*>(&contract))}});
    if (object == nullptr)
        return fail(component.errorString().toStdString());
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (window == nullptr) {
        delete object;
        return fail("Main.qml does not declare a window");
    }
    // Given once the first frame is drawn: decoding the icon and handing it
    // to the window system would otherwise hold the window back by a
    // twentieth of its start. Window managers take a later icon all the same.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] { window->setIcon(QIcon(QStringLiteral(":/tovexa/icon.png"))); },
        Qt::SingleShotConnection);
    return std::unique_ptr<QQuickWindow>(window);
}

}  // namespace tovexa::ui
