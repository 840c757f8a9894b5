// How the window looks on the systems it meets: light, dark and mid-grey
// appearances, and disabled controls in each.

#include <QPalette>
#include <QQmlComponent>
#include <cstring>
#include <vector>

#include "contrast.h"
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

// Everything the window can show at once: three boards, three sounds, a long
// sound with its waveform and four-digit times, the stand-in's notice.
void show_everything(MainWindow& contract) {
    contract.set_board_ports({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
    contract.set_board_serials({"KXV-A4611C98", "KXV-A4611C99", ""});
    contract.set_port_name("/dev/ttyUSB0");
    contract.set_device_connected(true);
    contract.set_info_ready(true);
    contract.set_device_status("Bruiteur KXV-A4611C98 · 2 son(s)");
    contract.set_memory_text("Mémoire : 6.4 s utilisées · 119.6 s disponibles (126 s au total)");
    contract.set_sounds({"FT0019_H14.wav  ·  3.5 s", "FT0020_H19.wav  ·  2.5 s"});
    contract.set_sound_count(2);
    contract.set_audio_path("/home/moi/films/vacances.mp4");
    const std::int16_t runs[] = {-1000, 1000, -200, 300};
    contract.set_waveform(QByteArray(reinterpret_cast<const char*>(runs), sizeof runs));
    contract.set_sound_seconds(600.0);
    contract.set_selection_start(480.5);
    contract.set_selection_end(599.9);
    contract.set_fade_in(100.5);
    contract.set_fade_out(100.5);
    contract.set_fit_end(119.6);
    contract.set_analysis_text("Sélection : 119.4 s sur 600.0 s · place libre : 119.6 s");
    contract.set_can_listen(true);
    contract.set_firmware_line(
        "Fichier choisi : /Users/moi/Ravelle/bruiteur-1.07.hex — 25100 octets, CRC-32 5E0C7A12");
    contract.set_standin_notice(
        "Ce logiciel ne contient qu'un firmware de remplacement, pas celui du fabricant.");
    contract.set_status_kind(STATUS_ERROR);
    contract.set_status_text("Erreur : ouverture /dev/ttyUSB0 échouée: Device or resource busy");
}

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QQuickItem* item) {
    QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                : item->objectName();
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        return name + " « " + text + " »";
    // A nameless item is told by what holds it.
    return item->parentItem() != nullptr && item->objectName().isEmpty()
               ? name + " in " + describe(item->parentItem())
               : name;
}

// What of `item` and the items in it passes `right`, the edge it must keep
// within: its own box, or for a text the lines it draws, which a narrow
// box does not hold back.
void collect_overflows(const QQuickItem* item, qreal right, QStringList& out) {
    if (!item->isVisible() || item->opacity() == 0)
        return;
    // A bare item with nothing in it draws nothing (a list's default
    // highlight keeps the width the row had before the window narrowed).
    if (std::strcmp(item->metaObject()->className(), "QQuickItem") == 0 && item->childItems().isEmpty())
        return;
    const QRectF box = scene_rect(item);
    qreal drawn = box.right();
    if (item->inherits("QQuickText")) {
        drawn = std::max(drawn, box.left() + item->property("contentWidth").toReal());
        if (item->property("truncated").toBool())
            out << describe(item) + " is cut short";
    }
    if (drawn > right + 0.5)
        out << QStringLiteral("%1 ends at %2, past %3").arg(describe(item)).arg(drawn).arg(right);
    for (const QQuickItem* child : item->childItems())
        collect_overflows(child, right, out);
}

struct FitCase {
    const char* why;
    double font_scale;  // of the system font
};

class FitTest : public WindowTest, public ::testing::WithParamInterface<FitCase> {
protected:
    void SetUp() override {
        system_font = QGuiApplication::font();
        QFont larger = system_font;
        larger.setPointSizeF(system_font.pointSizeF() * GetParam().font_scale);
        QGuiApplication::setFont(larger);
        WindowTest::SetUp();
        show_everything(contract);
        window->resize(520, 480);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 520 && window->height() == 480; }));
        settle();
    }
    void TearDown() override { QGuiApplication::setFont(system_font); }

    // Every item of the header and of the tab shown against their right
    // edges, and every item at all against the window's.
    QStringList overflows() const {
        QStringList out;
        const QQuickItem* header = item("header");
        collect_overflows(header, scene_rect(header).right(), out);
        for (const char* name : {"sounds_scroller", "firmware_scroller"}) {
            const QQuickItem* scroller = item(name);
            if (scroller->isVisible())
                collect_overflows(scroller, scene_rect(scroller).right(), out);
        }
        collect_overflows(window->contentItem(), window->width(), out);
        return out;
    }

    QFont system_font;
};

TEST_P(FitTest, NothingPassesTheRightEdgeOfWhatHoldsIt) {
    EXPECT_GT(item("audio_field")->property("font").value<QFont>().pointSizeF(),
              GetParam().font_scale * system_font.pointSizeF() - 0.5)
        << "the controls take the system font";
    for (int tab : {0, 1}) {
        window->setProperty("current_tab", tab);
        settle();
        EXPECT_EQ(overflows(), QStringList()) << "tab " << tab;
    }
}

TEST_P(FitTest, TheTimesFitTheirFields) {
    ASSERT_TRUE(visible("waveform"));
    for (const char* name : {"start_field", "end_field", "fade_in_field", "fade_out_field"}) {
        const QQuickItem* field = item(name);
        const qreal room = field->width() - field->property("leftPadding").toReal() -
                           field->property("rightPadding").toReal();
        EXPECT_LE(field->property("contentWidth").toReal(), room + 0.5)
            << name << " « " << field->property("text").toString().toStdString() << " »";
    }
}

// The confirmation's card keeps its fixed size: its texts and buttons stay
// inside it, across and down.
TEST_P(FitTest, TheConfirmationHoldsItsTextsAndButtons) {
    window->setProperty("format_confirm_open", true);
    settle();
    const QQuickItem* card = item("confirm_card");
    ASSERT_TRUE(card->isVisible());
    const QRectF inside = scene_rect(card);
    QStringList out;
    collect_overflows(card, inside.right(), out);
    EXPECT_EQ(out, QStringList());
    for (const char* name : {"cancel_button", "erase_button"})
        EXPECT_LE(scene_rect(item(name)).bottom(), inside.bottom() + 0.5) << name;
}

INSTANTIATE_TEST_SUITE_P(Window, FitTest,
                         ::testing::Values(FitCase{"system font", 1.0},
                                           FitCase{"a quarter larger system font", 1.25}),
                         ByWhy{});

// A system theme of the given window colour, its texts in whichever of black
// and white reads better on it.
QPalette theme_of(const QColor& window) {
    const QColor text = contrast(window, Qt::black) >= contrast(window, Qt::white) ? QColor(Qt::black)
                                                                                  : QColor(Qt::white);
    QPalette p(window);  // buttons and shades of the window's colour
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    return p;
}

const QQuickItem* find_by_text(const QQuickItem* item, const QString& text) {
    if (item->property("text").toString() == text)
        return item;
    for (const QQuickItem* child : item->childItems())
        if (const QQuickItem* found = find_by_text(child, text))
            return found;
    return nullptr;
}

struct ThemeCase {
    const char* why;
    const char* window;
};

class ThemeContrastTest : public WindowTest, public ::testing::WithParamInterface<ThemeCase> {
protected:
    void SetUp() override {
        QGuiApplication::setPalette(theme_of(QColor(GetParam().window)));
        WindowTest::SetUp();
    }
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }

    // What a text is read on: the window colour, under the faint fill of a
    // box around it, if any (the style gives the group box one).
    QColor read_on(const QQuickItem* text) const {
        QColor under = window->color();
        std::vector<QColor> fills;
        for (const QQuickItem* box = text->parentItem(); box != nullptr; box = box->parentItem()) {
            auto* background = box->property("background").value<QQuickItem*>();
            if (background != nullptr && background->property("color").isValid())
                fills.push_back(background->property("color").value<QColor>());
        }
        for (auto fill = fills.rbegin(); fill != fills.rend(); ++fill) {
            const double a = fill->alphaF();
            under = QColor::fromRgbF(static_cast<float>(under.redF() * (1 - a) + fill->redF() * a),
                                     static_cast<float>(under.greenF() * (1 - a) + fill->greenF() * a),
                                     static_cast<float>(under.blueF() * (1 - a) + fill->blueF() * a));
        }
        return under;
    }
    void expect_readable(const char* what, const QQuickItem* label) {
        ASSERT_NE(label, nullptr) << what;
        const QColor text = label->property("color").value<QColor>();
        const QColor background = read_on(label);
        EXPECT_GE(contrast(text, background), 4.5)
            << what << ": " << text.name().toStdString() << " on " << background.name().toStdString();
    }
};

TEST_P(ThemeContrastTest, EveryColouredTextReachesAaOnTheSystemsWindow) {
    expect_readable("device line, nothing found", item("device_line"));
    contract.set_device_connected(true);
    settle();
    expect_readable("device line, not read", item("device_line"));
    show_board();
    expect_readable("device line, read", item("device_line"));
    expect_readable("label", find_by_text(window->contentItem(), q("Sons stockés :")));

    contract.set_sound_count(3);
    contract.set_audio_path("/a.wav");
    contract.set_analysis_text("Trop long : 130.2 s pour 119.6 s libres");
    contract.set_analysis_tone(ANALYSIS_WARNING);
    settle();
    expect_readable("limit notice", item("limit_notice"));
    expect_readable("analysis, too long", item("analysis_line"));
    contract.set_analysis_tone(ANALYSIS_ERROR);
    settle();
    expect_readable("analysis, not decodable", item("analysis_line"));

    window->setProperty("current_tab", 1);
    contract.set_standin_notice("Ce logiciel ne contient qu'un firmware de remplacement.");
    settle();
    expect_readable("stand-in notice", item("standin_notice"));
}

INSTANTIATE_TEST_SUITE_P(Window, ThemeContrastTest,
                         ::testing::Values(ThemeCase{"mid grey", "#7F7F7F"},
                                           ThemeCase{"a shade lighter than mid grey", "#8A8A8A"},
                                           ThemeCase{"a shade darker than mid grey", "#6A6A6A"},
                                           ThemeCase{"dark grey", "#4A4A4A"},
                                           ThemeCase{"dark", "#323232"},
                                           ThemeCase{"light", "#F6F5F4"}),
                         ByWhy{});

}  // namespace
}  // namespace tovexa::ui::testing
