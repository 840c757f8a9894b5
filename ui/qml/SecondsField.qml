import QtQuick
import QtQuick.Controls

// A time in seconds with tenths, for the keyboard and screen readers: typed
// (a comma or a point), or stepped with the arrows, 0.1 s, or 1 s with Shift.
// It asks for a value through `moved`; the contract's answer comes back in
// `value`, so what the controller keeps is always what is shown. A minus
// typed goes on as typed, for the controller to refuse and say why rather
// than be dropped; the arrows stop at 0.
TextField {
    id: field

    property real value: 0
    property string why_disabled: ""
    property string name: ""

    signal moved(real seconds)

    function shown() { return value.toFixed(1) }
    function step(event, sign) {
        field.moved(Math.max(0, field.value + sign * ((event.modifiers & Qt.ShiftModifier) ? 1 : 0.1)))
        field.text = Qt.binding(shown)
        event.accepted = true
    }
    function commit() {
        const seconds = Number(field.text.replace(",", "."))
        if (field.text !== "" && isFinite(seconds))
            field.moved(seconds)
        field.text = Qt.binding(shown)
    }

    text: shown()
    enabled: why_disabled === ""
    horizontalAlignment: TextInput.AlignRight
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: RegularExpressionValidator { regularExpression: /-?[0-9]{0,5}([.,][0-9]{0,3})?/ }
    implicitWidth: 52
    onEditingFinished: commit()
    Keys.onUpPressed: (event) => step(event, 1)
    Keys.onDownPressed: (event) => step(event, -1)
    Accessible.name: name + " (secondes)"
    Accessible.description: why_disabled
    FocusFrame {}
}
