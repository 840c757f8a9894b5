// How the window looks on the systems it meets: light, dark and mid-grey
// appearances, and disabled controls in each.

#include <QPalette>
#include <QQmlComponent>

#include "window_fixture.h"

namespace tovexa::ui::testing {
namespace {

using tovexa::ui::testing::PrintTo;

// A dark system appearance, with disabled colours of its own, as the
// platforms give them.
QPalette dark_system_palette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor("#2B2F33"));
    p.setColor(QPalette::WindowText, QColor("#E6E9ED"));
    p.setColor(QPalette::Base, QColor("#1E2226"));
    p.setColor(QPalette::AlternateBase, QColor("#33383D"));
    p.setColor(QPalette::Text, QColor("#E6E9ED"));
    p.setColor(QPalette::Button, QColor("#3A3F45"));
    p.setColor(QPalette::ButtonText, QColor("#E6E9ED"));
    p.setColor(QPalette::Highlight, QColor("#2F80ED"));
    p.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
    p.setColor(QPalette::PlaceholderText, QColor("#8A939C"));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor("#7A828A"));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor("#33383D"));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor("#262A2E"));
    return p;
}

// The colour a control draws its text in: a text field its own, a button or
// a check box its content item's.
QColor text_colour_of(QQuickItem* control) {
    if (control->inherits("QQuickTextInput"))
        return control->property("color").value<QColor>();
    auto* content = control->property("contentItem").value<QQuickItem*>();
    return content == nullptr ? QColor() : content->property("color").value<QColor>();
}

struct DisabledCase {
    const char* why;
    const char* control;  // enabled once a board is found, like the file's choice
    const char* bare;     // the same kind of control, as the style draws it
    QPalette::ColorRole role;
    bool dark;
};

class DisabledLookTest : public WindowTest, public ::testing::WithParamInterface<DisabledCase> {
protected:
    void SetUp() override {
        if (GetParam().dark)
            QGuiApplication::setPalette(dark_system_palette());
        WindowTest::SetUp();
    }
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }

    // The style's own disabled text colour for this kind of control, with no
    // palette of the window's in between.
    QColor style_disabled_colour() {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick.Controls\n") + GetParam().bare +
                              " { enabled: false; text: \"x\" }",
                          QUrl());
        std::unique_ptr<QObject> bare(component.create());
        EXPECT_TRUE(bare) << component.errorString().toStdString();
        return bare ? text_colour_of(qobject_cast<QQuickItem*>(bare.get())) : QColor();
    }
};

TEST_P(DisabledLookTest, ADisabledControlDrawsItsTextInTheDisabledColour) {
    const DisabledCase& c = GetParam();
    ASSERT_FALSE(enabled(c.control)) << "no board yet";
    const QColor disabled = text_colour_of(item(c.control));
    show_board();
    ASSERT_TRUE(enabled(c.control));
    const QColor active = text_colour_of(item(c.control));

    EXPECT_NE(disabled, active) << "a disabled control looks disabled";
    if (c.dark)
        EXPECT_EQ(disabled, QGuiApplication::palette().color(QPalette::Disabled, c.role))
            << "the system's disabled colour";
    else
        EXPECT_EQ(disabled, style_disabled_colour()) << "the style's disabled colour";
}

INSTANTIATE_TEST_SUITE_P(
    Window, DisabledLookTest,
    ::testing::Values(
        DisabledCase{"button, light", "browse_button", "Button", QPalette::ButtonText, false},
        DisabledCase{"check box, light", "normalize_box", "CheckBox", QPalette::WindowText, false},
        DisabledCase{"text field, light", "audio_field", "TextField", QPalette::Text, false},
        DisabledCase{"button, dark", "browse_button", "Button", QPalette::ButtonText, true},
        DisabledCase{"check box, dark", "normalize_box", "CheckBox", QPalette::WindowText, true},
        DisabledCase{"text field, dark", "audio_field", "TextField", QPalette::Text, true}),
    ByWhy{});

class AppearanceSwitchTest : public WindowTest {
protected:
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }
};

// The system turning dark and light again while the window is open: the
// disabled look follows each time.
TEST_F(AppearanceSwitchTest, TheDisabledLookFollowsTheSystemBothWays) {
    const auto disabled_text = [this] { return text_colour_of(item("browse_button")); };
    ASSERT_FALSE(enabled("browse_button"));
    const QColor light = disabled_text();

    QGuiApplication::setPalette(dark_system_palette());
    settle();
    EXPECT_EQ(disabled_text(), QColor("#7A828A"));

    QGuiApplication::setPalette(QPalette());
    settle();
    EXPECT_EQ(disabled_text(), light);
    show_board();
    EXPECT_NE(text_colour_of(item("browse_button")), light) << "enabled again";
}

}  // namespace
}  // namespace tovexa::ui::testing
