import QtQuick

// The keyboard focus ring of one control, drawn in the selection colour a
// little outside the control: Fusion's own focus look is a one-pixel outline
// that the primary button already has, and the tabs have none.
// Declared inside the control it frames:  FocusFrame {}
Rectangle {
    // Not after a click; but after Tab, and also when the focus comes back by
    // itself, as it does to a button enabled again after an operation.
    readonly property bool shown: parent.activeFocus && parent.focusReason !== Qt.MouseFocusReason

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
