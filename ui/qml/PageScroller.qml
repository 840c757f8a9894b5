import QtQuick
import QtQuick.Controls

// A tab's page, which fills the room the window gives it and, in a window
// too low for all its rows, scrolls: the sound list has shrunk to its
// minimum first. The page sets `contentHeight` to its own height, and
// `implicitHeight` to its own, which the window's preferred height counts.
Flickable {
    id: scroller

    clip: true
    contentWidth: width
    boundsBehavior: Flickable.StopAtBounds
    // Always drawn while there is more than shows, so that it is seen.
    ScrollBar.vertical: ScrollBar {
        policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    function holds(item) {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside === scroller.contentItem)
                return true
        }
        return false
    }

    // A control reached with the keyboard comes into view.
    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() {
            const item = scroller.Window.window.activeFocusItem
            if (!item || !scroller.holds(item))
                return
            const top = scroller.contentItem.mapFromItem(item, 0, 0).y
            if (top < scroller.contentY)
                scroller.contentY = top
            else if (top + item.height > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(top + item.height, scroller.contentHeight) - scroller.height
        }
    }
}
