import QtQuick
import "Palette.js" as Palette

// Full-window layer over everything that takes every pointer event, so that
// nothing behind it can be clicked. (The window disables what is behind it,
// which keeps the keyboard away.)
Rectangle {
    anchors.fill: parent
    color: Palette.DIMMING
    z: 100

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => wheel.accepted = true
    }
}
