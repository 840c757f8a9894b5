#include "app/controller/system_actions.h"

#include <QFileDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace tovexa::app {

std::optional<std::string> choose_audio_file() {
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QString(), QString(),
        QStringLiteral("Fichiers (*.wav *.mp3 *.m4a *.aac *.aiff *.aif *.caf *.flac *.ogg)"));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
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
