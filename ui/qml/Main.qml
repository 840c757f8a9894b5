import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The one window. It holds display rules only: every decision is taken by the
// controller through `contract`.
ApplicationWindow {
    id: root

    required property QtObject contract

    // UI-only state, never touched by the controller.
    property bool format_confirm_open: false
    property alias current_tab: tab_bar.currentIndex

    title: "Tovexa — Ridodore do Rivud 24O"
    width: 600
    height: Math.max(540, minimumHeight)
    minimumWidth: 520
    // The layout's own minimum wins over 480 when the fonts need more room.
    minimumHeight: Math.max(480, page.implicitHeight)
    visible: false

    // Fusion keeps its own light palette whatever the platform says; a dark
    // platform palette is taken over as it is.
    SystemPalette { id: platform; colorGroup: SystemPalette.Active }
    SystemPalette { id: platform_disabled; colorGroup: SystemPalette.Disabled }
    readonly property bool dark_appearance: platform.window.hslLightness < 0.5
    palette.window: dark_appearance ? platform.window : undefined
    palette.windowText: dark_appearance ? platform.windowText : undefined
    palette.base: dark_appearance ? platform.base : undefined
    palette.alternateBase: dark_appearance ? platform.alternateBase : undefined
    palette.text: dark_appearance ? platform.text : undefined
    palette.button: dark_appearance ? platform.button : undefined
    palette.buttonText: dark_appearance ? platform.buttonText : undefined
    palette.highlight: dark_appearance ? platform.highlight : undefined
    palette.highlightedText: dark_appearance ? platform.highlightedText : undefined
    palette.light: dark_appearance ? platform.light : undefined
    palette.midlight: dark_appearance ? platform.midlight : undefined
    palette.mid: dark_appearance ? platform.mid : undefined
    palette.dark: dark_appearance ? platform.dark : undefined
    palette.shadow: dark_appearance ? platform.shadow : undefined
    palette.placeholderText: dark_appearance ? platform.placeholderText : undefined
    palette.disabled.windowText: dark_appearance ? platform_disabled.windowText : undefined
    palette.disabled.text: dark_appearance ? platform_disabled.text : undefined
    palette.disabled.buttonText: dark_appearance ? platform_disabled.buttonText : undefined
    palette.disabled.button: dark_appearance ? platform_disabled.button : undefined
    palette.disabled.base: dark_appearance ? platform_disabled.base : undefined

    function progress_text(p) {
        const scaled = p * 100
        return (Math.sign(scaled) * Math.round(Math.abs(scaled))) + " %"
    }

    // A dimming layer is up: the page behind it is disabled, so that no
    // click, focus, key, tooltip or screen-reader action reaches it, and
    // neither shortcuts nor drops act.
    readonly property bool layer_shown: format_confirm_open || contract.formatting

    WhyDisabled {
        id: why
        contract: root.contract
    }

    readonly property color device_line_colour: {
        if (contract.driver_missing) return "#F7B955"
        if (!contract.device_connected) return "#AEB8C2"
        if (contract.info_ready) return "#69DB7C"
        return "#F7B955"
    }

    ColumnLayout {
        id: page
        anchors.fill: parent
        spacing: 0
        enabled: !root.layer_shown

        // Focus comes back from the dialog and the formatting overlay to the
        // button that opened them.
        onEnabledChanged: if (enabled) format_button.forceActiveFocus(Qt.TabFocusReason)

        HoverHandler {
            id: page_pointer
        }

        Rectangle {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Layout.minimumHeight: 64
            color: "#1F2933"

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 2

                Label {
                    text: "Ridodore do Rivud 24O — gestion des sons & firmware"
                    font.pixelSize: 17
                    font.weight: 700
                    color: "#FFFFFF"
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    text: "Ravelle · Tovexa"
                    font.pixelSize: 12
                    color: "#9AA5B1"
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 14
            spacing: 12

            GroupBox {
                title: "Appareil"
                Layout.fillWidth: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 8
                        spacing: 8

                        Label {
                            objectName: "device_line"
                            text: contract.device_status
                            wrapMode: Text.WordWrap
                            verticalAlignment: Text.AlignVCenter
                            color: root.device_line_colour
                            Layout.fillWidth: true
                            // Screen readers hear the name change with the text.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        ActionButton {
                            objectName: "detect_button"
                            text: "Détecter"
                            why_disabled: why.detect
                            onClicked: contract.detect()
                        }
                    }

                    ComboBox {
                        id: board_list
                        objectName: "board_list"
                        Accessible.name: "Bruiteur"
                        visible: contract.board_ports.length > 1
                        enabled: !contract.busy
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        // The port, and the serial number once read. Serial numbers
                        // arrive one by one: they change the texts, not the model,
                        // so that the choice is not reset.
                        function label(i) {
                            const serial = contract.board_serials[i]
                            return serial ? contract.board_ports[i] + " · " + serial : contract.board_ports[i]
                        }
                        model: contract.board_ports
                        displayText: currentIndex >= 0 ? label(currentIndex) : ""
                        delegate: ItemDelegate {
                            required property int index
                            width: ListView.view.width
                            text: board_list.label(index)
                            highlighted: board_list.highlightedIndex === index
                        }
                        onActivated: (index) => contract.choose_board(index)
                    }
                    // A choice of the user's does not cut the list loose from the
                    // board the controller shows.
                    Binding {
                        target: board_list
                        property: "currentIndex"
                        value: contract.board_ports.indexOf(contract.port_name)
                    }

                    ActionButton {
                        objectName: "driver_button"
                        text: "Télécharger le pilote TOVEX"
                        visible: contract.driver_missing
                        onClicked: contract.download_driver()
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                TabBar {
                    id: tab_bar
                    objectName: "tab_bar"
                    Layout.fillWidth: true

                    Accessible.name: "Onglets"

                    TabButton {
                        objectName: "sounds_tab"
                        text: "Sons"
                        Accessible.name: text
                        FocusFrame {}
                    }
                    TabButton {
                        objectName: "firmware_tab"
                        text: "Firmware"
                        Accessible.name: text
                        FocusFrame {}
                    }
                }

                Frame {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    padding: 0

                    StackLayout {
                        anchors.fill: parent
                        currentIndex: tab_bar.currentIndex

                        ColumnLayout {
                            objectName: "sounds_page"
                            spacing: 10

                            Label {
                                objectName: "memory_line"
                                text: contract.memory_text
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
                                value: contract.memory_fraction
                                // This Qt gives progress bars no accessible value.
                                Accessible.name: "Mémoire utilisée : " + root.progress_text(value)
                                Layout.preferredHeight: 6
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                                Layout.fillWidth: true
                            }
                            Label {
                                text: "Sons stockés :"
                                font.pixelSize: 12
                                color: "#9AA5B1"
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                            }
                            ListView {
                                objectName: "sounds_list"
                                model: contract.sounds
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
                                    property string why_disabled: why.choose_file
                                    text: contract.audio_path
                                    placeholderText: "fichier audio (WAV, MP3, M4A, AIFF, FLAC…)"
                                    enabled: why_disabled === ""
                                    Layout.fillWidth: true
                                    onTextChanged: if (text !== contract.audio_path) contract.audio_path = text
                                    Accessible.name: "Fichier audio"
                                    Accessible.description: why_disabled
                                    FocusFrame {}
                                }
                                ActionButton {
                                    objectName: "browse_button"
                                    text: "Ouvrir…"
                                    why_disabled: why.choose_file
                                    onClicked: contract.browse_audio()
                                }
                            }
                            Label {
                                objectName: "analysis_line"
                                text: contract.analysis_text
                                visible: text.length > 0
                                color: contract.analysis_tone === 2 ? "#CF1124"
                                     : contract.analysis_tone === 1 ? "#F7B955" : palette.windowText
                                wrapMode: Text.WordWrap
                                Layout.fillWidth: true
                                Layout.leftMargin: 12 + 8
                                Layout.rightMargin: 12 + 8
                                Accessible.name: text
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
                                    property string why_disabled: why.choose_file
                                    text: "Normaliser"
                                    checked: contract.normalize
                                    enabled: why_disabled === ""
                                    onToggled: contract.normalize = checked
                                    Accessible.name: text
                                    Accessible.description: why_disabled
                                    FocusFrame {}
                                }
                                CheckBox {
                                    objectName: "trim_silence_box"
                                    property string why_disabled: why.choose_file
                                    text: "Couper les silences"
                                    checked: contract.trim_silence
                                    enabled: why_disabled === ""
                                    onToggled: contract.trim_silence = checked
                                    Accessible.name: text
                                    Accessible.description: why_disabled
                                    FocusFrame {}
                                }
                                Item { Layout.fillWidth: true }
                                ActionButton {
                                    objectName: "listen_button"
                                    text: "Écouter"
                                    why_disabled: why.listen
                                    // Held down while it plays; pressed again, it stops.
                                    down: pressed || contract.listening
                                    onClicked: contract.listen()
                                    Accessible.checkable: true
                                    Accessible.checked: contract.listening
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
                                    why_disabled: why.write
                                    onClicked: contract.write_sound()
                                }
                                ActionButton {
                                    id: format_button
                                    objectName: "format_button"
                                    text: "Formater la mémoire"
                                    why_disabled: why.format
                                    onClicked: root.format_confirm_open = true
                                }
                                Item { Layout.fillWidth: true }
                            }
                            Label {
                                objectName: "limit_notice"
                                text: "3 sons maximum atteint — formatez la mémoire pour en ajouter d'autres."
                                visible: contract.sound_count > 2
                                font.pixelSize: 12
                                color: "#F7B955"
                                wrapMode: Text.WordWrap
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 12 + 8
                                Layout.rightMargin: 12 + 8
                                Layout.topMargin: 8
                                Layout.bottomMargin: 8 + 12
                                spacing: 8

                                ProgressBar {
                                    objectName: "sounds_progress"
                                    value: contract.progress
                                    Layout.fillWidth: true
                                    Accessible.name: "Progression : " + root.progress_text(value)
                                }
                                Label {
                                    objectName: "sounds_progress_text"
                                    text: contract.busy ? root.progress_text(contract.progress) : ""
                                    horizontalAlignment: Text.AlignRight
                                    verticalAlignment: Text.AlignVCenter
                                    Layout.preferredWidth: 46
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "firmware_page"
                            spacing: 10

                            Label {
                                text: "Reprogramme le microcontrôleur de la carte avec le firmware fourni (intégré au logiciel). À utiliser uniquement si nécessaire."
                                font.pixelSize: 13
                                wrapMode: Text.WordWrap
                                Layout.fillWidth: true
                                Layout.topMargin: 12
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                            }
                            Label {
                                objectName: "standin_notice"
                                text: contract.standin_notice
                                visible: text.length > 0
                                font.pixelSize: 12
                                color: "#F7B955"
                                wrapMode: Text.WordWrap
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 12
                                Layout.rightMargin: 12
                                spacing: 8

                                Label {
                                    objectName: "firmware_line"
                                    text: contract.firmware_line
                                    wrapMode: Text.Wrap
                                    verticalAlignment: Text.AlignVCenter
                                    Layout.fillWidth: true
                                }
                                ActionButton {
                                    objectName: "firmware_browse_button"
                                    text: "Choisir un firmware…"
                                    why_disabled: why.choose_firmware
                                    onClicked: contract.browse_firmware()
                                }
                            }
                            ActionButton {
                                objectName: "flash_button"
                                text: contract.busy ? "Programmation…" : "Flasher le firmware"
                                highlighted: true
                                why_disabled: why.flash
                                onClicked: contract.flash_firmware()
                                Layout.leftMargin: 12
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.leftMargin: 12 + 8
                                Layout.rightMargin: 12 + 8
                                Layout.topMargin: 8
                                Layout.bottomMargin: 8
                                spacing: 8

                                ProgressBar {
                                    objectName: "firmware_progress"
                                    value: contract.progress
                                    Layout.fillWidth: true
                                    Accessible.name: "Progression : " + root.progress_text(value)
                                }
                                Label {
                                    objectName: "firmware_progress_text"
                                    text: root.progress_text(contract.progress)
                                    horizontalAlignment: Text.AlignRight
                                    verticalAlignment: Text.AlignVCenter
                                    Layout.preferredWidth: 46
                                }
                            }
                            Item { Layout.fillHeight: true }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "status_box"
                radius: 4
                color: contract.status_kind === 3 ? "#FBEAE5"
                     : contract.status_kind === 2 ? "#E3F9E5" : "#F5F7FA"
                Layout.fillWidth: true
                implicitHeight: status_label.implicitHeight
                // The role screen readers look to for an application's state;
                // the name changes with the text.
                Accessible.role: Accessible.StatusBar
                Accessible.name: status_label.text

                Label {
                    id: status_label
                    objectName: "status_label"
                    width: parent.width
                    padding: 10
                    text: contract.status_text
                    wrapMode: Text.WordWrap
                    // Read through the status bar around it.
                    Accessible.ignored: true
                    color: contract.status_kind === 3 ? "#CF1124"
                         : contract.status_kind === 2 ? "#207227" : "#3E4C59"
                }
            }
        }
    }

    ReasonTip {
        objectName: "reason_tip"
        area: page
        pointer: page_pointer
    }

    WindowShortcuts {
        contract: root.contract
        reasons: why
        layer_shown: root.layer_shown
        onTab_chosen: (index) => root.current_tab = index
    }

    // A file dropped anywhere on the window is chosen as "Ouvrir…" would;
    // the controller takes the first local file of the drop.
    DropArea {
        objectName: "drop_area"
        anchors.fill: parent
        keys: ["text/uri-list"]
        // Refused on entry, so that the pointer shows it will not be taken.
        onEntered: (drag) => drag.accepted = !root.layer_shown && why.choose_file === ""
        onDropped: (drop) => {
            contract.drop_audio(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    ConfirmDialog {
        objectName: "confirm_dialog"
        visible: root.format_confirm_open
        onCancelled: root.format_confirm_open = false
        onConfirmed: {
            root.format_confirm_open = false
            contract.format_memory()
        }
    }

    FormattingOverlay {
        objectName: "formatting_overlay"
        visible: contract.formatting
    }
}
