import QtQuick
import QtQuick.Controls

// The tooltip of a disabled control, telling why it is disabled. A control
// joins by having a `why_disabled` text. Disabled items get no hover of their
// own, so the tip looks for such a control under the pointer of `area`.
ToolTip {
    id: tip

    required property Item area
    required property HoverHandler pointer

    readonly property Item target: pointer.hovered
        ? holder_at(area, pointer.point.position.x, pointer.point.position.y) : null
    // An enabled control has no reason to give.
    readonly property bool wanted: target !== null && text !== ""

    function holder_at(item, x, y) {
        if (item.why_disabled !== undefined)
            return item
        for (let i = item.children.length - 1; i >= 0; --i) {
            const child = item.children[i]
            const at = item.mapToItem(child, x, y)
            if (!child.visible || !child.contains(at))
                continue
            const found = holder_at(child, at.x, at.y)
            if (found)
                return found
        }
        return null
    }

    parent: target ?? area
    text: target ? target.why_disabled : ""
    visible: wanted
    delay: 500
}
