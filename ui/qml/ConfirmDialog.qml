import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// The format confirmation. It opens with "Annuler" focused, so that Enter
// alone never erases, and Escape is "Annuler". With the window behind it
// disabled, Tab and Shift+Tab find only its two buttons.
DimmingLayer {
    id: dialog

    signal cancelled()
    signal confirmed()

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
    Accessible.description: message.text

    Keys.onEscapePressed: dialog.cancelled()
    onVisibleChanged: if (visible) cancel_button.forceActiveFocus(Qt.TabFocusReason)

    Rectangle {
        objectName: "confirm_card"
        width: 380
        height: 190
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        radius: 8
        color: Palette.CARD.background

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 14

            Label {
                id: title
                text: "Formater la mémoire ?"
                font.pixelSize: 16
                font.weight: 700
                color: Palette.CARD.title
                Layout.preferredWidth: 344
            }
            Label {
                id: message
                text: "Cette action efface DÉFINITIVEMENT tous les sons du bruiteur."
                color: Palette.CARD.message
                wrapMode: Text.WordWrap
                Layout.preferredWidth: 344
            }
            RowLayout {
                Layout.preferredWidth: 344
                spacing: 10

                Item { Layout.fillWidth: true; Layout.leftMargin: 8 }
                ActionButton {
                    id: cancel_button
                    objectName: "cancel_button"
                    text: "Annuler"
                    onClicked: dialog.cancelled()
                }
                ActionButton {
                    id: erase_button
                    objectName: "erase_button"
                    text: "Tout effacer"
                    highlighted: true
                    Layout.rightMargin: 8
                    onClicked: dialog.confirmed()
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
