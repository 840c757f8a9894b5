import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ProgressText.js" as ProgressText

// An operation's progress bar and its percentage in a 46 px box at the end.
RowLayout {
    id: row

    required property real value
    // Empty while nothing runs, in the tab that hides it then.
    property bool text_shown: true
    property alias bar_name: bar.objectName
    property alias text_name: label.objectName

    Layout.fillWidth: true
    Layout.leftMargin: 12 + 8
    Layout.rightMargin: 12 + 8
    Layout.topMargin: 8
    Layout.bottomMargin: 8
    spacing: 8

    ProgressBar {
        id: bar
        value: row.value
        Layout.fillWidth: true
        // This Qt gives progress bars no accessible value.
        Accessible.name: "Progression : " + ProgressText.of(value)
    }
    Label {
        id: label
        text: row.text_shown ? ProgressText.of(row.value) : ""
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        Layout.preferredWidth: 46
    }
}
