import QtQuick
import QtQuick.Controls
import "Palette.js" as Palette

// Shown while the memory is formatted; it cannot be dismissed. It takes the
// keyboard focus, which screen readers announce by its name.
DimmingLayer {
    id: overlay

    Accessible.role: Accessible.Grouping
    Accessible.name: label.text

    onVisibleChanged: if (visible) overlay.forceActiveFocus()

    Rectangle {
        objectName: "formatting_card"
        width: 240
        height: 150
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        radius: 8
        color: Palette.CARD.background

        BusyIndicator {
            width: 48
            height: 48
            x: (parent.width - width) / 2
            y: 28
            running: overlay.visible
            Accessible.name: label.text
        }
        Label {
            id: label
            text: "Formatage en cours…"
            font.pixelSize: 15
            color: Palette.CARD.title
            width: 224
            x: 8
            y: 92
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
