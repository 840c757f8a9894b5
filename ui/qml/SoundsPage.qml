import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ProgressText.js" as ProgressText
import "Palette.js" as Palette

// The "Sons" tab: the memory, the stored sounds, the chosen file with what
// it will be on the board, and the write and format buttons.
ColumnLayout {
    id: page

    required property QtObject contract
    required property QtObject why
    // Focus comes back here when the format dialog or overlay goes away.
    readonly property alias format_button: format_button

    // "Formater la mémoire" only opens the confirmation.
    signal format_requested()

    objectName: "sounds_page"
    spacing: 10

    Label {
        objectName: "memory_line"
        text: page.contract.memory_text
        font.pixelSize: 13
        Layout.topMargin: 12
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ProgressBar {
        objectName: "memory_gauge"
        value: page.contract.memory_fraction
        // This Qt gives progress bars no accessible value.
        Accessible.name: "Mémoire utilisée : " + ProgressText.of(value)
        Layout.preferredHeight: 6
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.fillWidth: true
    }
    Label {
        text: "Sons stockés :"
        font.pixelSize: 12
        color: Palette.on_window(palette.window).label
        Layout.leftMargin: 12
        Layout.rightMargin: 12
    }
    ListView {
        objectName: "sounds_list"
        model: page.contract.sounds
        clip: true
        implicitHeight: 120
        Layout.minimumHeight: 120
        Layout.fillHeight: true
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: "Sons stockés"
        delegate: ItemDelegate {
            required property string modelData
            text: modelData
            width: ListView.view.width
            Accessible.name: text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        TextField {
            objectName: "audio_field"
            property string why_disabled: page.why.choose_file
            text: page.contract.audio_path
            placeholderText: "fichier audio (WAV, MP3, M4A, AIFF, FLAC…)"
            enabled: why_disabled === ""
            Layout.fillWidth: true
            onTextChanged: if (text !== page.contract.audio_path) page.contract.audio_path = text
            Accessible.name: "Fichier audio"
            Accessible.description: why_disabled
            FocusFrame {}
        }
        ActionButton {
            objectName: "browse_button"
            text: "Ouvrir…"
            why_disabled: page.why.choose_file
            onClicked: page.contract.browse_audio()
        }
    }
    Label {
        objectName: "analysis_line"
        text: page.contract.analysis_text
        visible: text.length > 0
        color: page.contract.analysis_tone === 2 ? Palette.on_window(palette.window).error
             : page.contract.analysis_tone === 1 ? Palette.on_window(palette.window).attention
             : palette.windowText
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8
        Accessible.name: text
    }
    // Made when a sound is first there to show: the window's first frame
    // does not wait for the waveform's controls.
    Loader {
        objectName: "waveform_loader"
        active: page.contract.sound_seconds > 0
        visible: active
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8
        sourceComponent: Waveform {
            contract: page.contract
            why_disabled: page.why.choose_file
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        CheckBox {
            objectName: "normalize_box"
            property string why_disabled: page.why.choose_file
            text: "Normaliser"
            checked: page.contract.normalize
            enabled: why_disabled === ""
            onToggled: page.contract.normalize = checked
            Accessible.name: text
            Accessible.description: why_disabled
            FocusFrame {}
        }
        CheckBox {
            objectName: "trim_silence_box"
            property string why_disabled: page.why.choose_file
            text: "Couper les silences"
            checked: page.contract.trim_silence
            enabled: why_disabled === ""
            onToggled: page.contract.trim_silence = checked
            Accessible.name: text
            Accessible.description: why_disabled
            FocusFrame {}
        }
        Item { Layout.fillWidth: true }
        ActionButton {
            objectName: "listen_button"
            text: "Écouter"
            why_disabled: page.why.listen
            // Held down while it plays; pressed again, it stops.
            down: pressed || page.contract.listening
            onClicked: page.contract.listen()
            Accessible.checkable: true
            Accessible.checked: page.contract.listening
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        ActionButton {
            objectName: "write_button"
            text: "Écrire le son"
            highlighted: true
            why_disabled: page.why.write
            onClicked: page.contract.write_sound()
        }
        ActionButton {
            id: format_button
            objectName: "format_button"
            text: "Formater la mémoire"
            why_disabled: page.why.format
            onClicked: page.format_requested()
        }
        Item { Layout.fillWidth: true }
    }
    Label {
        objectName: "limit_notice"
        text: "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."
        visible: page.contract.sound_count > 2
        font.pixelSize: 12
        color: Palette.on_window(palette.window).attention
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
    }
    ProgressRow {
        bar_name: "sounds_progress"
        text_name: "sounds_progress_text"
        value: page.contract.progress
        // In this tab the percentage shows only while a sound is written:
        // a flash's is the "Firmware" tab's.
        text_shown: page.contract.busy && !page.contract.flashing && !page.contract.formatting
        Layout.bottomMargin: 8 + 12
    }
}
