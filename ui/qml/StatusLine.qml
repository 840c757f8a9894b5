import QtQuick
import QtQuick.Controls
import "Palette.js" as Palette

// The status line: its tone follows `status_kind` (3 error, 2 success, any
// other value neutral), and it grows with its text.
Rectangle {
    id: box

    required property QtObject contract

    objectName: "status_box"
    radius: 4
    color: Palette.status_tone(contract.status_kind).background
    implicitHeight: status_label.implicitHeight
    // The role screen readers look to for an application's state; the name
    // changes with the text.
    Accessible.role: Accessible.StatusBar
    Accessible.name: status_label.text

    Label {
        id: status_label
        objectName: "status_label"
        width: parent.width
        padding: 10
        text: box.contract.status_text
        wrapMode: Text.WordWrap
        // Read through the status bar around it.
        Accessible.ignored: true
        color: Palette.status_tone(box.contract.status_kind).text
    }
}
