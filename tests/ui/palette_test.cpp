// Every text the window colours itself, held to 4.5:1 (WCAG AA) against what
// it is read on, in the light and the dark appearance: the pairs come from
// the palette the QML reads, and no QML file keeps a colour of its own.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <cmath>

#include "qt_support.h"
#include "ui/main_window.h"
#include "ui/window_loader.h"

namespace tovexa::ui::testing {
namespace {

[[maybe_unused]] auto* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new tovexa::testing::QtAppEnvironment<QGuiApplication>);

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ContrastTest, TheRatioIsWcags) {
    EXPECT_NEAR(contrast(QColor("#000000"), QColor("#FFFFFF")), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor("#777777"), QColor("#FFFFFF")), 4.48, 0.01);
}

TEST(ContrastTest, EveryTextReachesAaInBothAppearances) {
    QQmlEngine engine;
    // The palette as the window's QML imports it, from the window's resources.
    MainWindow contract;
    ASSERT_TRUE(load_main_window(engine, contract));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport \"Palette.js\" as Palette\n"
                      "QtObject { property var pairs: Palette.text_pairs() }",
                      QUrl(QStringLiteral("qrc:/tovexa/PaletteProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    const QVariantList pairs = probe->property("pairs").toList();
    ASSERT_GE(pairs.size(), 20);
    bool light = false;
    bool dark = false;
    for (const QVariant& entry : pairs) {
        const QVariantMap pair = entry.toMap();
        const QString what = pair.value("what").toString();
        const QColor text(pair.value("text").toString());
        const QColor background(pair.value("background").toString());
        ASSERT_TRUE(text.isValid() && background.isValid()) << what.toStdString();
        EXPECT_GE(contrast(text, background), 4.5)
            << what.toStdString() << ": " << text.name().toStdString() << " on "
            << background.name().toStdString();
        light |= what.endsWith(QStringLiteral("(clair)"));
        dark |= what.endsWith(QStringLiteral("(sombre)"));
    }
    EXPECT_TRUE(light && dark) << "both appearances are checked";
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
