import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// A confirmation before a change that erases: the format's by default, and
// with other texts a remove, a restore or a copy. It opens with "Annuler"
// focused, so that Enter alone never acts, and Escape is "Annuler". With
// the window behind it disabled, Tab and Shift+Tab find only what it holds.
DimmingLayer {
    id: dialog

    property string title_text: "Formater la mémoire ?"
    property string message_text: "Cette action efface DÉFINITIVEMENT tous les sons du bruiteur."
    property string action_text: "Tout effacer"
    // Why the action cannot run now (empty when it can): what it acts on may
    // change while the dialog is up, a reading that starts for one.
    property string action_why: ""
    property alias cancel_name: cancel_button.objectName
    property alias action_name: action_button.objectName
    property alias card_name: card.objectName
    // What the dialog holds between its message and its buttons: a copy's
    // choice of boards.
    default property alias extra: extra_column.data

    signal cancelled()
    signal confirmed()

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
    Accessible.description: message.text

    Keys.onEscapePressed: dialog.cancelled()
    onVisibleChanged: if (visible) cancel_button.forceActiveFocus(Qt.TabFocusReason)

    Rectangle {
        id: card
        objectName: "confirm_card"
        width: 380
        // The format's card is 190 px high; a longer message takes more,
        // never more than the window.
        height: Math.min(Math.max(190, content.implicitHeight + 2 * 18), dialog.height - 16)
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        radius: 8
        color: Palette.CARD.background

        // A disabled action tells why under the pointer too.
        HoverHandler {
            id: card_pointer
        }
        ReasonTip {
            area: card
            pointer: card_pointer
        }

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 18
            spacing: 14

            Label {
                id: title
                text: dialog.title_text
                font.pixelSize: 16
                font.weight: 700
                color: Palette.CARD.title
                wrapMode: Text.WordWrap
                Layout.preferredWidth: 344
            }
            Label {
                id: message
                text: dialog.message_text
                color: Palette.CARD.message
                wrapMode: Text.WordWrap
                Layout.preferredWidth: 344
            }
            ColumnLayout {
                id: extra_column
                visible: children.length > 0
                spacing: 4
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
                    id: action_button
                    objectName: "erase_button"
                    text: dialog.action_text
                    why_disabled: dialog.action_why
                    highlighted: true
                    Layout.rightMargin: 8
                    onClicked: dialog.confirmed()
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
