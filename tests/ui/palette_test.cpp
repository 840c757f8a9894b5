// Every text the window colours itself, held to 4.5:1 (WCAG AA) against what
// it is read on, on any window colour a system may give: the pairs come from
// the palette the QML reads, and no QML file keeps a colour of its own.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QJSValue>
#include <QRegularExpression>
#include <QSet>
#include <memory>

#include "contrast.h"
#include "qt_support.h"
#include "ui/main_window.h"
#include "ui/window_loader.h"

namespace tovexa::ui::testing {
namespace {

[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QGuiApplication>);

TEST(ContrastTest, TheRatioIsWcags) {
    EXPECT_NEAR(contrast(QColor("#000000"), QColor("#FFFFFF")), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor("#777777"), QColor("#FFFFFF")), 4.48, 0.01);
}

// The window colours a system may give: every grey from black to white, and
// the tinted ones of common light, dark and mid-grey themes.
QStringList swept_windows() {
    QStringList windows;
    for (int level = 0; level <= 255; ++level)
        windows << QColor(level, level, level).name();
    windows << "#2B2F33" << "#353535" << "#F6F5F4" << "#EFF0F1" << "#31363B" << "#7F8C8D"
            << "#8A7F70" << "#6B7B8C" << "#A0A0B4" << "#4D5B3A" << "#FFFFE0" << "#102040";
    return windows;
}

TEST(ContrastTest, EveryTextReachesAaOnEveryWindowColour) {
    QQmlEngine engine;
    // The palette as the window's QML imports it, from the window's resources.
    MainWindow contract;
    ASSERT_TRUE(load_main_window(engine, contract));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport \"Palette.js\" as Palette\n"
                      "QtObject { function pairs(windows) { return Palette.text_pairs(windows) } }",
                      QUrl(QStringLiteral("qrc:/tovexa/PaletteProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    const QStringList windows = swept_windows();
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(probe.get(), "pairs", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QVariant(windows))));
    const QVariantList pairs = result.value<QJSValue>().toVariant().toList();
    QSet<QString> backgrounds;
    for (const QVariant& entry : pairs) {
        const QVariantMap pair = entry.toMap();
        const QString what = pair.value("what").toString();
        const QColor text(pair.value("text").toString());
        const QColor background(pair.value("background").toString());
        ASSERT_TRUE(text.isValid() && background.isValid()) << what.toStdString();
        EXPECT_GE(contrast(text, background), 4.5)
            << what.toStdString() << ": " << text.name().toStdString() << " on "
            << background.name().toStdString();
        backgrounds << background.name();
    }
    for (const QString& window : windows)
        EXPECT_TRUE(backgrounds.contains(QColor(window).name())) << window.toStdString();
}

// A colour written in a QML file would escape the check above.
TEST(ContrastTest, NoQmlFileKeepsAColourOfItsOwn) {
    const QRegularExpression literal(QStringLiteral("\"#[0-9A-Fa-f]{3,8}\""));
    const QDir folder(QStringLiteral(QML_SOURCE_DIR));
    const QStringList files = folder.entryList({QStringLiteral("*.qml")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        const auto found = literal.match(source);
        EXPECT_FALSE(found.hasMatch())
            << name.toStdString() << " holds " << found.captured().toStdString()
            << ": give it a role in Palette.js";
    }
}

}  // namespace
}  // namespace tovexa::ui::testing
