import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// « Copier ces sons sur… »: the other boards found, each with its box, and
// the confirmation of what the copy erases and writes on those chosen. None
// is chosen when it opens, so that Enter never formats a board by itself.
ConfirmDialog {
    id: dialog

    required property QtObject contract
    required property QtObject reasons

    // The ports ticked, in the order of `board_ports`.
    property var chosen_ports: []

    signal chosen(var ports)

    card_name: "copy_card"
    cancel_name: "copy_cancel_button"
    action_name: "copy_confirm_button"
    title_text: "Copier ces sons sur…"
    message_text: contract.copy_message
    action_text: "Copier"
    action_why: reasons.copy !== "" ? reasons.copy
              : chosen_ports.length === 0 ? "Choisissez au moins un bruiteur." : ""

    onVisibleChanged: if (visible) chosen_ports = []
    onConfirmed: dialog.chosen(chosen_ports)

    function label(i) {
        const serial = contract.board_serials[i]
        return serial ? contract.board_ports[i] + " · " + serial : contract.board_ports[i]
    }
    function toggle(port, on) {
        const ports = contract.board_ports.filter(p => p === port ? on : chosen_ports.includes(p))
        chosen_ports = ports
    }

    // Sixteen boards would not fit the card: the list scrolls.
    ScrollView {
        id: choices
        objectName: "copy_choices"
        clip: true
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(choice_column.implicitHeight, 150)
        Accessible.role: Accessible.List
        Accessible.name: "Bruiteurs où copier"

        ColumnLayout {
            id: choice_column
            width: choices.availableWidth
            spacing: 0

            Repeater {
                model: dialog.contract.board_ports
                delegate: CheckBox {
                    required property int index
                    required property string modelData
                    objectName: "copy_choice_" + index
                    // The board shown is the one copied from.
                    visible: modelData !== dialog.contract.port_name
                    text: dialog.label(index)
                    checked: dialog.chosen_ports.includes(modelData)
                    onToggled: dialog.toggle(modelData, checked)
                    // Read on the dialog's dark card, whatever the system's window.
                    palette.windowText: Palette.CARD.message
                    Layout.fillWidth: true
                    Accessible.name: text
                    FocusFrame {}
                }
            }
        }
    }
}
