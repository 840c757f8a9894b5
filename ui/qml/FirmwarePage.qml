import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// The "Firmware" tab: which image will be written, the choice of another,
// and the flash with its progress, whose percentage always shows. Only a
// flash moves them: a sound write's progress is the "Sons" tab's.
ColumnLayout {
    id: page

    required property QtObject contract
    required property QtObject why

    objectName: "firmware_page"
    spacing: 10

    Label {
        text: "Reprogramme le microcontrôleur de la carte avec le firmware fourni (intégré au logiciel). À utiliser uniquement si nécessaire."
        font.pixelSize: 13
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Layout.topMargin: 12
        Layout.leftMargin: 12
        Layout.rightMargin: 12
    }
    Label {
        objectName: "standin_notice"
        text: page.contract.standin_notice
        visible: text.length > 0
        font.pixelSize: 12
        color: Palette.on_window(palette.window).attention
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 8

        Label {
            objectName: "firmware_line"
            text: page.contract.firmware_line
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
        }
        ActionButton {
            objectName: "firmware_browse_button"
            text: "Choisir un firmware…"
            why_disabled: page.why.choose_firmware
            onClicked: page.contract.browse_firmware()
        }
    }
    ActionButton {
        objectName: "flash_button"
        text: page.contract.flashing ? "Programmation…" : "Flasher le firmware"
        highlighted: true
        why_disabled: page.why.flash
        onClicked: page.contract.flash_firmware()
        Layout.leftMargin: 12
    }
    ProgressRow {
        bar_name: "firmware_progress"
        text_name: "firmware_progress_text"
        value: page.contract.flash_progress
    }
    Item { Layout.fillHeight: true }
}
