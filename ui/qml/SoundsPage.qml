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

    // "Formater la mémoire", « Retirer », « Restaurer les sons » and
    // « Copier ces sons sur… » only open their confirmation; `from` takes the
    // focus back when it closes.
    signal format_requested()
    signal remove_requested(int index, Item from)
    signal restore_requested(Item from)
    signal copy_requested(Item from)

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
        id: sounds_list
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
        // A line per sound: the journal's mark once it answered, and
        // « Retirer » for a sound it keeps.
        delegate: Item {
            id: row

            required property string modelData
            required property int index
            readonly property bool kept: page.contract.journal_ready
                                         && (page.contract.sounds_kept[index] ?? false)
            // The sound's name, without its length.
            readonly property string name: modelData.split("  ·  ")[0]

            width: ListView.view.width
            implicitHeight: Math.max(line.implicitHeight, remove_button.implicitHeight) + 8
            Accessible.role: Accessible.ListItem
            Accessible.name: page.contract.journal_ready ? modelData + ", " + mark.Accessible.name
                                                         : modelData

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8

                Label {
                    id: line
                    objectName: "sound_line_" + row.index
                    text: row.modelData
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.ignored: true
                }
                Label {
                    id: mark
                    objectName: "sound_mark_" + row.index
                    visible: page.contract.journal_ready
                    text: row.kept ? "au carnet" : "pas dans le carnet"
                    font.pixelSize: 12
                    color: row.kept ? Palette.on_window(palette.window).device_ready
                                    : Palette.on_window(palette.window).label
                    Accessible.role: Accessible.StaticText
                    Accessible.name: row.kept ? "gardé dans le carnet" : "pas dans le carnet"
                }
                ActionButton {
                    id: remove_button
                    objectName: "remove_button_" + row.index
                    text: "Retirer"
                    visible: row.kept
                    why_disabled: page.why.remove(row.index)
                    Accessible.name: "Retirer " + row.name
                    onClicked: page.remove_requested(row.index, remove_button)
                }
            }
        }
    }
    // What the journal offers for the board as a whole.
    ColumnLayout {
        objectName: "journal_offers"
        // From the contract, not from the buttons: a button inside a hidden
        // column is never visible itself.
        visible: page.contract.restore_offered || page.contract.board_ports.length > 1
        spacing: 8
        Layout.fillWidth: true
        Layout.leftMargin: 12 + 8
        Layout.rightMargin: 12 + 8

        Label {
            objectName: "restore_note"
            text: page.contract.restore_note
            visible: page.contract.restore_offered && text.length > 0
            color: Palette.on_window(palette.window).attention
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The buttons go one under the other where the window is too narrow
        // for both on a line.
        Flow {
            spacing: 8
            Layout.fillWidth: true

            ActionButton {
                id: restore_button
                objectName: "restore_button"
                text: page.contract.restore_label
                visible: page.contract.restore_offered
                why_disabled: page.why.restore
                onClicked: page.restore_requested(restore_button)
            }
            ActionButton {
                id: copy_button
                objectName: "copy_button"
                text: "Copier ces sons sur…"
                visible: page.contract.board_ports.length > 1
                why_disabled: page.why.copy
                onClicked: page.copy_requested(copy_button)
            }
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
