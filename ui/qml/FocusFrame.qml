import QtQuick

// The keyboard focus ring of one control, drawn in the selection colour a
// little outside the control: Fusion's own focus look is a one-pixel outline
// that the primary button already has, and the tabs have none.
// Declared inside the control it frames:  FocusFrame {}
Rectangle {
    readonly property bool shown: parent.visualFocus !== undefined ? parent.visualFocus
                                                                   : parent.activeFocus

    objectName: "focus_frame"
    anchors.fill: parent
    anchors.margins: -3
    radius: 4
    color: "transparent"
    border.width: 2
    border.color: parent.palette.highlight
    visible: shown
    z: 10
}
