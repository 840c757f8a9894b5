#include "app/controller/system_actions.h"

#include <QFileDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

namespace tovexa::app {

namespace {

std::optional<std::string> choose_file(const QString& filter) {
    // An address, not a text: a dialog that hands the file over as one (the
    // desktop portal does) keeps the bytes of a name that is not UTF-8.
    const QUrl chosen = QFileDialog::getOpenFileUrl(nullptr, QString(), QUrl(), filter);
    if (chosen.isEmpty() || !chosen.isLocalFile())
        return std::nullopt;
    return local_file_path(chosen);
}

}  // namespace

std::string local_file_path(const QUrl& url) {
    // A share on another host keeps the "//host" that toLocalFile gives it.
    if (!url.host().isEmpty())
        return url.toLocalFile().toStdString();
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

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
