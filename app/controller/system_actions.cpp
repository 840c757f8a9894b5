#include "app/controller/system_actions.h"

#include <QFileDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace tovexa::app {

namespace {

std::optional<std::string> choose_file(const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

}  // namespace

std::optional<std::string> choose_audio_file() {
    return choose_file(
        QStringLiteral("Fichiers (*.wav *.mp3 *.m4a *.aac *.aiff *.aif *.caf *.flac *.ogg)"));
}

std::optional<std::string> choose_firmware_file() {
    return choose_file(QStringLiteral("Firmware (*.hex)"));
}

void open_url(const std::string& url) {
    if (url.empty())
        return;
#ifdef __APPLE__
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif
    // No shell: the address is one argument whatever it holds.
    QProcess::startDetached(opener, {QString::fromStdString(url)});
}

bool env_is_set(const char* name) {
    return std::getenv(name) != nullptr;
}

}  // namespace tovexa::app
