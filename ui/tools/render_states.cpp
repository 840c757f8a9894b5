// Renders the window in its main states to PNG files:
//   tovexa_render_states OUT_DIR light|dark|grey
// A dark or mid-grey platform is stood in for by an application palette of
// that kind, which the window takes over as it would the system's.

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/main_window.h"
#include "ui/window_loader.h"

namespace {

using tovexa::ui::MainWindow;

// One picture to take: its name goes into the file name, and apply puts the contract and the
// window into that state. The two defaulted fields let most entries give only a name and a step.
struct State {
    const char* name;
    // Gets the contract for values the window reads, and the window itself for properties only the
    // QML root holds, such as an open dialog or the current tab.
    std::function<void(MainWindow&, QQuickWindow&)> apply;
    // The control that has the keyboard focus, as after Tab.
    const char* focused = nullptr;
    // Shrunk to the window's minimum size once shown: until its first frame
    // the window takes the height of all it holds.
    bool smallest = false;
};

// A dark system theme. Each role is first set for every colour group.
QPalette dark_palette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2B, 0x2F, 0x33));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE9, 0xED));
    p.setColor(QPalette::Base, QColor(0x1E, 0x22, 0x26));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x38, 0x3D));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE9, 0xED));
    p.setColor(QPalette::Button, QColor(0x3A, 0x3F, 0x45));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE9, 0xED));
    p.setColor(QPalette::Highlight, QColor(0x2F, 0x80, 0xED));
    p.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Light, QColor(0x4A, 0x50, 0x57));
    p.setColor(QPalette::Midlight, QColor(0x42, 0x48, 0x4E));
    p.setColor(QPalette::Mid, QColor(0x30, 0x35, 0x3A));
    p.setColor(QPalette::Dark, QColor(0x20, 0x24, 0x28));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x12, 0x14));
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x93, 0x9C));
    // The disabled group is overwritten only after the roles above are set, so disabled text,
    // buttons and fields look dimmed on the dark window. Swapping the order would undo it.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7A, 0x82, 0x8A));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x33, 0x38, 0x3D));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x26, 0x2A, 0x2E));
    return p;
}

// A mid-grey system theme: a window of #7F7F7F, on which neither black nor
// white texts reach more than about 5:1.
QPalette grey_palette() {
    // Its shades (light, mid, dark…) come from the one colour.
    QPalette p(QColor(0x7F, 0x7F, 0x7F));
    // Black texts on the grey, with a dark highlight so white selected text still reads on it.
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Base, QColor(0x99, 0x99, 0x99));
    p.setColor(QPalette::Text, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Highlight, QColor(0x1D, 0x3F, 0x8F));
    p.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x40, 0x40, 0x40));
    return p;
}

// Fills the contract as if a connected board had been read holding these sounds: connection, port,
// status line, memory gauge, and the list with its count. A state calls it first and may then
// override any of these values.
void board_read(MainWindow& w, const QStringList& sounds) {
    w.set_device_connected(true);
    w.set_info_ready(true);
    w.set_port_name("/dev/tovex-sim");
    // %1 is the number of list entries, e.g. "2 son(s)" for TWO_SOUNDS.
    w.set_device_status(QString::fromUtf8("Bruiteur KXV-A4611C98 · %1 son(s)").arg(sounds.size()));
    // The memory line adds up the list's own figures, as the board's would.
    constexpr double TOTAL_SECONDS = 126.0;
    double used = 0.0;
    for (const QString& line : sounds)
        used += line.section(QString::fromUtf8("·"), -1).remove('s').trimmed().toDouble();
    // TWO_SOUNDS add up to 3.5 + 2.5 = 6.0 s, so 6.0 / 126 ≈ 0.048 of the gauge and 120.0 s shown
    // as available. THREE_SOUNDS give 7.9 s and 118.1 s.
    w.set_memory_fraction(static_cast<float>(used / TOTAL_SECONDS));
    w.set_memory_text(
        QString::fromUtf8("Mémoire : %1 s utilisées · %2 s disponibles (126 s au total)")
            .arg(used, 0, 'f', 1)
            .arg(TOTAL_SECONDS - used, 0, 'f', 1));
    w.set_sounds(sounds);
    w.set_sound_count(static_cast<int>(sounds.size()));
}

// A film's sound track, 180 s long: speech-like bursts over a quiet bed, as
// the analysis would hand over its peaks (a lowest and a highest sample per
// run of 256 samples).
QByteArray film_peaks(double seconds) {
    // 180 s at 44 100 samples a second, in runs of 256, gives 31 007.8 truncated to 31 007 runs.
    // That is 62 014 values, or 124 028 bytes.
    const auto runs = static_cast<int>(seconds * 44100 / 256);
    std::vector<std::int16_t> pairs;
    // A fixed seed, so every run of the tool draws the same wave and the pictures stay comparable
    // from one run to the next.
    std::uint32_t noise = 12345;
    for (int i = 0; i < runs; ++i) {
        const double t = static_cast<double>(i) * 256 / 44100;
        // A linear congruential step. Its upper 16 bits give a jitter between 0.55 and 1.0.
        noise = noise * 1664525u + 1013904223u;
        const double jitter = 0.55 + 0.45 * static_cast<double>(noise >> 16) / 65535.0;
        // Two slow sines multiplied make phrases of uneven length. Negative products clipped to 0
        // leave the pauses, where only the 0.06 bed remains.
        const double phrase = std::max(0.0, std::sin(t * 0.9) * std::sin(t * 0.23 + 1.0));
        const double level = (0.06 + 0.8 * phrase) * jitter;
        // level stays between about 0.033 and 0.86, so both values stay within ±25 800, well
        // inside int16.
        pairs.push_back(static_cast<std::int16_t>(-level * 30000));
        pairs.push_back(static_cast<std::int16_t>(level * 30000 * (0.8 + 0.2 * jitter)));
    }
    // The values are handed over in native byte order, one low and one high per run, the layout
    // WaveformView reads back.
    return {reinterpret_cast<const char*>(pairs.data()),
            static_cast<qsizetype>(pairs.size() * sizeof(std::int16_t))};
}

// The journal's answer on the board shown: which of its sounds it keeps.
void journal_answered(MainWindow& w, const QList<bool>& kept, const QStringList& messages) {
    w.set_sounds_kept(kept);
    // One empty reason per sound, so this list is as long as kept.
    w.set_remove_reasons(QStringList(kept.size(), QString()));
    w.set_remove_messages(messages);
    w.set_journal_ready(true);
}

// Written as the board's list lines, name then "·" then seconds, because board_read reads the
// durations back from this text.
const QStringList TWO_SOUNDS = {QString::fromUtf8("FT0019_H14.wav  ·  3.5 s"),
                                QString::fromUtf8("FT0020_H19.wav  ·  2.5 s")};
// The same two sounds plus a third, 7.9 s in all.
const QStringList THREE_SOUNDS =
    TWO_SOUNDS + QStringList{QString::fromUtf8("klaxon.mp3  ·  1.9 s")};

// Built anew on each call. main takes one picture per entry, in this order, each file named after
// the entry's first field.
std::vector<State> states() {
    return {
        {"start", [](MainWindow&, QQuickWindow&) {}},
        {"board", [](MainWindow& w, QQuickWindow&) { board_read(w, TWO_SOUNDS); }},
        {"three_sounds",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, THREE_SOUNDS);
             w.set_audio_path("/home/moi/sons/sirene.wav");
             w.set_status_kind(tovexa::ui::STATUS_SUCCESS);
             w.set_status_text(QString::fromUtf8("Son écrit avec succès."));
         }},
        {"sound_chosen",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/sons/sirene.wav");
             w.set_normalize(true);
             w.set_analysis_text(
                 QString::fromUtf8("Durée sur le bruiteur : 12.3 s · place libre : 119.6 s"));
             w.set_can_listen(true);
         }},
        {"sound_too_long",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/films/vacances.mp4");
             w.set_analysis_text(QString::fromUtf8("Trop long : dépasse les 119.6 s libres"));
             w.set_analysis_tone(tovexa::ui::ANALYSIS_WARNING);
             w.set_sound_fits(false);
             w.set_listen_hint(
                 QString::fromUtf8("Écoute impossible : cet ordinateur n'a aucune sortie audio."));
         }},
        {"waveform",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/films/vacances.mp4");
             w.set_waveform(film_peaks(180.0));
             w.set_sound_seconds(180.0);
             // The first part that fits, and its limit: 1938 blocks free,
             // 119.6 s as the board counts them, the 31 128 pages that end
             // 120.0 s into the film.
             w.set_selection_start(0.0);
             // 31 128 × 170 = 5 291 760 samples, and / 44 100 gives ≈ 119.995 s. The integer
             // product fits an int, and the division is done in double.
             w.set_selection_end(31128 * 170 / 44100.0);
             // The listed end carries the board's count of 119.6 s, while the drawn end and the
             // fit limit stay at the page boundary.
             w.set_selection_listed_end(119.6);
             w.set_fit_end(31128 * 170 / 44100.0);
             w.set_analysis_text(
                 QString::fromUtf8("Sélection : 119.6 s sur 180.0 s · place libre : 119.6 s"));
             w.set_can_listen(true);
         }},
        // A remove cut short after its format: one sound of three left, the
        // journal offering the rest back.
        {"restore_offered",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, {QString::fromUtf8("FT0019_H14.wav  ·  3.5 s")});
             // The journal keeps the one sound left, with no remove message for it.
             journal_answered(w, {true}, {QString()});
             // Ports and serials are given in the same order, and the first port is the one shown
             // as read.
             w.set_board_ports({"/dev/ttyUSB0", "/dev/ttyUSB1"});
             w.set_board_serials({"KXV-A4611C98", "KXV-B0221E04"});
             w.set_port_name("/dev/ttyUSB0");
             w.set_restore_offered(true);
             w.set_restore_label(QString::fromUtf8("Restaurer les sons"));
             w.set_restore_note(
                 QString::fromUtf8("Le carnet garde 3 sons de ce bruiteur ; il en manque 2."));
             w.set_restore_message(QString::fromUtf8(
                 "Restauration de 3 sons (« FT0019_H14.wav », « FT0020_H19.wav », "
                 "« klaxon.mp3 »), après le formatage du bruiteur — environ 7 s."));
             w.set_copy_message(QString::fromUtf8(
                 "Les 3 sons que le carnet garde de ce bruiteur (« FT0019_H14.wav », "
                 "« FT0020_H19.wav », « klaxon.mp3 ») seront écrits sur chaque bruiteur choisi, "
                 "après son formatage : ce qu'il porte sera effacé — environ 7 s par bruiteur."));
             w.set_status_kind(tovexa::ui::STATUS_ERROR);
             w.set_status_text(QString::fromUtf8(
                 "Erreur : ouverture /dev/ttyUSB0 échouée : No such file or directory — "
                 "relancez : bouton «\u00A0Restaurer les sons\u00A0»"));
         }},
        {"remove_dialog",
         [](MainWindow& w, QQuickWindow& q) {
             board_read(w, THREE_SOUNDS);
             // Of the three sounds the journal keeps the first two; only the first carries a
             // remove message.
             journal_answered(
                 w, {true, true, false},
                 {QString::fromUtf8("« FT0019_H14.wav » sera retiré : le bruiteur sera formaté, "
                                    "puis « FT0020_H19.wav » y sera réécrit depuis le carnet. "
                                    "Durée : environ 6 s."),
                  QString(), QString()});
             w.set_remove_reasons({QString(), QString(), QString()});
             // Opens the remove confirmation for the first sound through a property of the QML
             // root. If Main.qml does not declare that name, setProperty only adds a dynamic
             // property and the picture stays unchanged.
             q.setProperty("remove_confirm_index", 0);
         }},
        {"dialog",
         [](MainWindow& w, QQuickWindow& q) {
             board_read(w, TWO_SOUNDS);
             // Same route as above, for the format confirmation.
             q.setProperty("format_confirm_open", true);
         }},
        {"formatting",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_busy(true);
             w.set_formatting(true);
             w.set_status_kind(tovexa::ui::STATUS_WORKING);
             w.set_status_text(QString::fromUtf8("Formatage de la mémoire…"));
         }},
        {"driver_missing",
         [](MainWindow& w, QQuickWindow&) {
             // No board_read here, so the sound list stays empty and only the driver notice and
             // status line are filled.
             w.set_driver_missing(true);
             w.set_driver_url("https://www.wch-ic.com/downloads/CH34XSER_MAC_ZIP.html");
             w.set_device_status(QString::fromUtf8(
                 "Bruiteur détecté, mais le pilote du programmateur TOVEX est requis sur macOS "
                 "pour la gestion des sons. Installez-le, puis rebranchez l'appareil."));
         }},
        {"keyboard",
         [](MainWindow& w, QQuickWindow&) {
             // The window is later given focus on the item whose objectName is write_button, once
             // it is laid out.
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/sons/sirene.wav");
         },
         "write_button"},
        {"error",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/sons/sirene.wav");
             w.set_status_kind(tovexa::ui::STATUS_ERROR);
             w.set_status_text(QString::fromUtf8(
                 "Erreur : ouverture COM3 échouée: No such file or directory (os error 2)"));
         }},
        {"flashing",
         [](MainWindow& w, QQuickWindow& q) {
             board_read(w, TWO_SOUNDS);
             // Second tab, by index on the QML root.
             q.setProperty("current_tab", 1);
             w.set_standin_notice(QString::fromUtf8(
                 "Ce logiciel ne contient qu'un firmware de remplacement, pas celui du fabricant : "
                 "programmé sur un vrai bruiteur, il le laisserait inerte. Pour le firmware du "
                 "fabricant, reconstruisez Tovexa avec l'option TOVEXA_FIRMWARE_HEX, ou choisissez "
                 "son fichier («\u00A0Choisir un firmware…\u00A0», ou --image en ligne de "
                 "commande)."));
             w.set_firmware_path("/Users/moi/Ravelle/bruiteur-1.07.hex");
             w.set_firmware_line(QString::fromUtf8(
                 "Fichier choisi : /Users/moi/Ravelle/bruiteur-1.07.hex — 25100\u00A0octets, "
                 "CRC-32 5E0C7A12"));
             w.set_busy(true);
             w.set_flashing(true);
             w.set_status_kind(tovexa::ui::STATUS_WORKING);
             // Step 5 of 9, ≈ 0.556 of the bar, matching the status text.
             w.set_flash_progress(5.0f / 9.0f);
             w.set_status_text(QString::fromUtf8("Programmation 5/9…"));
         }},
        {"smallest_waveform",
         [](MainWindow& w, QQuickWindow&) {
             board_read(w, TWO_SOUNDS);
             w.set_audio_path("/home/moi/films/vacances.mp4");
             w.set_waveform(film_peaks(180.0));
             w.set_sound_seconds(180.0);
             // 132.1 − 12.5 = 119.6 s, exactly the free space that the fit end also marks.
             w.set_selection_start(12.5);
             w.set_selection_end(132.1);
             w.set_fade_in(0.5);
             w.set_fade_out(2.0);
             w.set_fit_end(119.6);
             w.set_analysis_text(
                 QString::fromUtf8("Sélection : 119.6 s sur 180.0 s · place libre : 119.6 s"));
             w.set_can_listen(true);
         },
         "fade_out_field", true},
        {"smallest",
         [](MainWindow& w, QQuickWindow&) {
             // Three ports, a full list and the limit warning, shrunk to the minimum size: the
             // most content in the least room.
             board_read(w, THREE_SOUNDS);
             w.set_board_ports({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
             w.set_port_name("/dev/ttyUSB0");
             w.set_audio_path("/home/moi/sons/sirene.wav");
             w.set_analysis_text(QString::fromUtf8(
                 "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."));
             w.set_analysis_tone(tovexa::ui::ANALYSIS_WARNING);
             w.set_sound_fits(false);
         },
         nullptr, true},
    };
}

}  // namespace

// Exits 2 on bad arguments. It exits 1, stopping at that state, when a window cannot be loaded or
// a picture cannot be written. Otherwise it exits 0 after every state.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly two arguments after the program name, and the second must be one of the three
    // appearances.
    if (args.size() != 3 || (args[2] != "light" && args[2] != "dark" && args[2] != "grey")) {
        std::fputs("usage: tovexa_render_states OUT_DIR light|dark|grey\n", stderr);
        return 2;
    }
    const QString out_dir = args[1];
    const QString appearance = args[2];
    // Set before any window exists, so each window built below takes this palette as the system's.
    // "light" keeps the platform's own.
    if (appearance == "dark")
        QGuiApplication::setPalette(dark_palette());
    else if (appearance == "grey")
        QGuiApplication::setPalette(grey_palette());
    // The result is not checked. A directory that cannot be made shows up as the first failed
    // save.
    QDir().mkpath(out_dir);

    for (const State& state : states()) {
        // A new contract and engine for each state, so nothing set for one state carries into the
        // next. Declared before the window, they are destroyed after it, as load_main_window
        // requires.
        MainWindow contract;
        QQmlEngine engine;
        auto window = tovexa::ui::load_main_window(engine, contract);
        if (!window) {
            std::fprintf(stderr, "%s\n", window.error().c_str());
            return 1;
        }
        // Applied before show, so the first frame already carries the state's values.
        state.apply(contract, **window);
        (*window)->show();
        (*window)->requestActivate();
        // Lets fade-ins such as the spinner's finish before the picture, and
        // fade-outs: a scroll bar shown for a moment while the rows were
        // laid out goes away 650 ms later.
        const auto settle = [] {
            QEventLoop loop;
            // 900 ms, more than the 650 ms fade. A nested event loop keeps frames and animations
            // running while waiting.
            QTimer::singleShot(900, &loop, &QEventLoop::quit);
            loop.exec();
        };
        // Settled first so the window lays out at its full height, then resized to its declared
        // minimum and settled again.
        if (state.smallest) {
            settle();
            (*window)->resize((*window)->minimumWidth(), (*window)->minimumHeight());
            settle();
        }
        // Focused once the window has its size and its rows their places,
        // so that the control scrolls into view.
        if (state.focused != nullptr) {
            // A name that matches no item is skipped, and the picture is taken without focus.
            if (auto* item = (*window)->findChild<QQuickItem*>(state.focused))
                item->forceActiveFocus(Qt::TabFocusReason);
        }
        settle();
        const QImage image = (*window)->grabWindow();
        // e.g. OUT_DIR/board-dark.png for the "board" state in dark.
        const QString path = QStringLiteral("%1/%2-%3.png").arg(out_dir, state.name, appearance);
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Each written path goes on its own line to stdout.
        QTextStream(stdout) << path << '\n';
    }
    return 0;
}
