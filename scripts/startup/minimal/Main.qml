import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The controls of Tovexa's window, laid out alike, bound to nothing.
ApplicationWindow {
    title: "Minimal"
    width: 600
    height: 540
    visible: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            color: "#1F2933"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                Label { text: "Titre"; color: "white"; font.pixelSize: 17; font.weight: 700 }
                Label { text: "Seconde ligne"; color: "#9AA5B1"; font.pixelSize: 12 }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 14
            spacing: 12
            GroupBox {
                title: "Appareil"
                Layout.fillWidth: true
                ColumnLayout {
                    anchors.fill: parent
                    RowLayout {
                        Label { text: "Aucun appareil"; Layout.fillWidth: true }
                        Button { text: "Détecter" }
                    }
                    ComboBox { visible: false; model: ["a", "b"] }
                    Button { text: "Pilote"; visible: false }
                }
            }
            TabBar {
                id: tabs
                Layout.fillWidth: true
                TabButton { text: "Sons" }
                TabButton { text: "Firmware" }
            }
            Frame {
                Layout.fillWidth: true
                Layout.fillHeight: true
                StackLayout {
                    anchors.fill: parent
                    currentIndex: tabs.currentIndex
                    ColumnLayout {
                        Label { text: "Mémoire" }
                        ProgressBar { value: 0.2; Layout.fillWidth: true }
                        Label { text: "Sons stockés :" }
                        ListView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 60
                            model: ["un", "deux"]
                            delegate: Label { text: modelData }
                        }
                        RowLayout {
                            TextField { placeholderText: "Fichier"; Layout.fillWidth: true }
                            Button { text: "Ouvrir…" }
                        }
                        RowLayout {
                            CheckBox { text: "Normaliser" }
                            CheckBox { text: "Couper les silences" }
                        }
                        Label { text: "" }
                        RowLayout {
                            Button { text: "Écouter" }
                            Button { text: "Écrire le son"; highlighted: true }
                            Button { text: "Formater la mémoire" }
                        }
                        ProgressBar { value: 0; Layout.fillWidth: true }
                        Label { text: "3 sons maximum"; visible: false }
                    }
                    ColumnLayout {
                        Label { text: "Firmware" }
                        Button { text: "Choisir un firmware…" }
                        Button { text: "Flasher le firmware" }
                        ProgressBar { value: 0; Layout.fillWidth: true }
                    }
                }
            }
            Rectangle {
                color: "#F5F7FA"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                Label { anchors.fill: parent; padding: 10; text: "Prêt." }
            }
        }
    }
    ToolTip { visible: false; text: "astuce" }
    Rectangle {
        anchors.fill: parent
        visible: false
        color: "#CC000000"
        BusyIndicator { running: false }
    }
}
