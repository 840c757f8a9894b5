#include "app/controller/run_application.h"

#include <unistd.h>
#include <QApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>
#include <string>
#include <utility>

#include "app/controller/app_controller.h"
#include "app/controller/display_check.h"
#include "app/controller/qt_sound_output.h"
#include "app/controller/system_actions.h"
#include "ui/main_window.h"
#include "ui/window_loader.h"

namespace tovexa::app {
namespace {

// Standard error carries the start-up failure only; Qt's fatal messages
// are that failure. A platform back-end that cannot start is, in practice,
// a display that cannot be reached.
void message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg)
        return;
    const std::string text = (message.contains(QStringLiteral("platform plugin"))
                                  ? std::string(NO_DISPLAY_TEXT)
                                  : "Erreur : " + message.toStdString()) +
                             "\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    ::_exit(1);
}

}  // namespace

Operations system_operations() {
    Operations operations;
    operations.choose_audio_file = choose_audio_file;
    operations.choose_firmware_file = choose_firmware_file;
    operations.open_url = open_url;
    operations.env_is_set = env_is_set;
    operations.sound_output = default_sound_output;
    return operations;
}

Status run_application(Operations operations, const std::string& audio_file) {
    qInstallMessageHandler(message_handler);
    // No real arguments: QApplication would take options such as --style.
    int argc = 1;
    char program[] = "tovexa";
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);

    ui::MainWindow contract;
    QQmlEngine engine;
    Result<std::unique_ptr<QQuickWindow>> window = ui::load_main_window(engine, contract);
    if (!window)
        return fail(window.error());

    // Made once the first frame is on screen; see attach_sound_output.
    const auto make_sound_output = std::exchange(operations.sound_output, nullptr);
    AppController controller(contract, std::move(operations));
    if (make_sound_output) {
        QObject::connect(
            window->get(), &QQuickWindow::frameSwapped, &controller,
            [&controller, make_sound_output] {
                controller.attach_sound_output(make_sound_output());
            },
            Qt::SingleShotConnection);
    }
    controller.guard_close(**window);
    controller.take_file_open_events(application);
    if (!audio_file.empty())
        controller.open_audio_file(audio_file);
    // Mapped first: the window's first frame, drawn once the event loop
    // runs, shows discovery under way all the same.
    (*window)->show();
    controller.discover_board();
    const int status = QApplication::exec();
    (*window)->hide();
    if (status != 0)
        return fail("event loop ended with status " + std::to_string(status));
    return {};
}

}  // namespace tovexa::app
