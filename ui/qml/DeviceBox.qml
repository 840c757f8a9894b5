import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// The "Appareil" box: the device line, "Détecter", the list of boards when
// several TOVEX are plugged in, and the driver button.
GroupBox {
    id: box

    required property QtObject contract
    required property QtObject why

    // Read on the window through the group box's own faint shade, if the
    // style gives it one.
    readonly property color device_line_colour: {
        const fill = box.background ? box.background.color : undefined
        const colours = Palette.on_window(fill !== undefined ? Palette.seen_through(fill, palette.window)
                                                             : palette.window)
        if (contract.driver_missing) return colours.attention
        if (!contract.device_connected) return colours.device_absent
        if (contract.info_ready) return colours.device_ready
        return colours.attention
    }

    title: "Appareil"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8

            Label {
                objectName: "device_line"
                text: box.contract.device_status
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
                color: box.device_line_colour
                Layout.fillWidth: true
                // Screen readers hear the name change with the text.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ActionButton {
                objectName: "detect_button"
                text: "Détecter"
                why_disabled: box.why.detect
                onClicked: box.contract.detect()
            }
        }

        ComboBox {
            id: board_list
            objectName: "board_list"
            Accessible.name: "Bruiteur"
            visible: box.contract.board_ports.length > 1
            enabled: !box.contract.busy
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            // The port, and the serial number once read. Serial numbers
            // arrive one by one: they change the texts, not the model, so
            // that the choice is not reset.
            function label(i) {
                const serial = box.contract.board_serials[i]
                return serial ? box.contract.board_ports[i] + " · " + serial : box.contract.board_ports[i]
            }
            model: box.contract.board_ports
            displayText: currentIndex >= 0 ? label(currentIndex) : ""
            delegate: ItemDelegate {
                required property int index
                width: ListView.view.width
                text: board_list.label(index)
                highlighted: board_list.highlightedIndex === index
            }
            onActivated: (index) => box.contract.choose_board(index)
        }
        // A choice of the user's does not cut the list loose from the board
        // the controller shows.
        Binding {
            target: board_list
            property: "currentIndex"
            value: box.contract.board_ports.indexOf(box.contract.port_name)
        }

        ActionButton {
            objectName: "driver_button"
            text: "Télécharger le pilote TOVEX"
            visible: box.contract.driver_missing
            onClicked: box.contract.download_driver()
        }
    }
}
