import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovexa.Waveform 1.0
import "Palette.js" as Palette

// The chosen sound's waveform and the part of it to write: two handles
// dragged with the mouse or stepped with the arrows (0.1 s, 1 s with Shift),
// the same times in fields, the fades, and the cursor of what is heard.
ColumnLayout {
    id: waveform

    required property QtObject contract
    property string why_disabled: ""

    readonly property real duration: contract.sound_seconds
    // Where the sound being heard is: from the part's start, as time passes.
    property real cursor: -1
    property double heard_since: 0

    objectName: "waveform"
    spacing: 6

    function x_of(seconds) { return duration > 0 ? seconds / duration * view.width : 0 }
    function seconds_at(x) { return Math.max(0, Math.min(duration, x / view.width * duration)) }
    // An arrow on a handle: 0.1 s, or 1 s with Shift, towards `sign`.
    function handle_key(event, is_end, sign) {
        const delta = sign * ((event.modifiers & Qt.ShiftModifier) ? 1 : 0.1)
        if (is_end)
            contract.selection_end = contract.selection_end + delta
        else
            contract.selection_start = contract.selection_start + delta
        event.accepted = true
    }

    Connections {
        target: waveform.contract
        function onListeningChanged() {
            waveform.heard_since = Date.now()
            waveform.cursor = waveform.contract.listening ? waveform.contract.selection_start : -1
        }
    }
    Timer {
        interval: 40
        repeat: true
        running: waveform.contract.listening
        onTriggered: waveform.cursor = Math.min(waveform.contract.selection_end,
            waveform.contract.selection_start + (Date.now() - waveform.heard_since) / 1000)
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 80
        enabled: waveform.why_disabled === ""

        Rectangle {
            anchors.fill: parent
            color: palette.base
            border.color: palette.mid
            radius: 3
        }
        WaveformView {
            id: view
            objectName: "waveform_view"
            anchors.fill: parent
            anchors.margins: 1
            peaks: waveform.contract.waveform
            duration: waveform.duration
            selection_start: waveform.contract.selection_start
            selection_end: waveform.contract.selection_end
            limit: waveform.contract.fit_end
            cursor: waveform.cursor
            wave_color: palette.text
            selection_color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.3)
            shade_color: Qt.rgba(0.5, 0.5, 0.5, 0.45)
            limit_color: Palette.on_window(palette.window).attention
            Accessible.role: Accessible.Graphic
            Accessible.name: "Forme d'onde du son choisi"
        }
        MouseArea {
            // The handle nearer the press follows the mouse.
            property bool moving_end: false
            anchors.fill: view
            cursorShape: Qt.SizeHorCursor
            onPressed: (mouse) => {
                moving_end = Math.abs(mouse.x - waveform.x_of(waveform.contract.selection_end))
                           < Math.abs(mouse.x - waveform.x_of(waveform.contract.selection_start))
                positionChanged(mouse)
            }
            onPositionChanged: (mouse) => {
                if (moving_end)
                    waveform.contract.selection_end = waveform.seconds_at(mouse.x)
                else
                    waveform.contract.selection_start = waveform.seconds_at(mouse.x)
            }
        }
        Rectangle {
            objectName: "start_handle"
            x: view.x + waveform.x_of(waveform.contract.selection_start) - width / 2
            y: view.y
            width: 6
            height: view.height
            radius: 2
            color: palette.highlight
            activeFocusOnTab: true
            Keys.onLeftPressed: (event) => waveform.handle_key(event, false, -1)
            Keys.onDownPressed: (event) => waveform.handle_key(event, false, -1)
            Keys.onRightPressed: (event) => waveform.handle_key(event, false, 1)
            Keys.onUpPressed: (event) => waveform.handle_key(event, false, 1)
            Accessible.role: Accessible.Slider
            Accessible.name: "Début de la sélection"
            Accessible.description: waveform.contract.selection_start.toFixed(1) + " s"
            FocusFrame {}
        }
        Rectangle {
            objectName: "end_handle"
            x: view.x + waveform.x_of(waveform.contract.selection_end) - width / 2
            y: view.y
            width: 6
            height: view.height
            radius: 2
            color: palette.highlight
            activeFocusOnTab: true
            Keys.onLeftPressed: (event) => waveform.handle_key(event, true, -1)
            Keys.onDownPressed: (event) => waveform.handle_key(event, true, -1)
            Keys.onRightPressed: (event) => waveform.handle_key(event, true, 1)
            Keys.onUpPressed: (event) => waveform.handle_key(event, true, 1)
            Accessible.role: Accessible.Slider
            Accessible.name: "Fin de la sélection"
            Accessible.description: waveform.contract.selection_end.toFixed(1) + " s"
            FocusFrame {}
        }
    }
    // The part's times and the fades on one line where they fit; else the
    // fades on a line of their own, below the times. Its width never pushes
    // the waveform's, which tells it the room there is.
    GridLayout {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.maximumWidth: implicitWidth
        readonly property real one_line_width: {
            let width = (children.length - 1) * columnSpacing
            for (let i = 0; i < children.length; ++i)
                width += children[i].implicitWidth
            return width
        }
        columns: one_line_width <= waveform.width ? 8 : 4
        columnSpacing: 6
        rowSpacing: 6
        enabled: waveform.why_disabled === ""
        Label { text: "Début" }
        SecondsField {
            objectName: "start_field"
            name: "Début"
            value: waveform.contract.selection_start
            onMoved: (seconds) => waveform.contract.selection_start = seconds
        }
        Label { text: "Fin" }
        SecondsField {
            objectName: "end_field"
            name: "Fin"
            value: waveform.contract.selection_end
            onMoved: (seconds) => waveform.contract.selection_end = seconds
        }
        Label { text: "Fondu d'entrée" }
        SecondsField {
            objectName: "fade_in_field"
            name: "Fondu d'entrée"
            value: waveform.contract.fade_in
            onMoved: (seconds) => waveform.contract.fade_in = Math.max(0, seconds)
        }
        Label { text: "Fondu de sortie" }
        SecondsField {
            objectName: "fade_out_field"
            name: "Fondu de sortie"
            value: waveform.contract.fade_out
            onMoved: (seconds) => waveform.contract.fade_out = Math.max(0, seconds)
        }
    }
    CheckBox {
        objectName: "cut_fades_box"
        text: "Fondu de 5 ms aux coupures hors silence"
        checked: waveform.contract.cut_fades
        enabled: waveform.why_disabled === ""
        onToggled: waveform.contract.cut_fades = checked
        Accessible.name: text
        FocusFrame {}
    }
}
