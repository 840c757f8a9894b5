import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "Palette.js" as Palette

// The one window. It holds display rules only: every decision is taken by the
// controller through `contract`.
ApplicationWindow {
    id: root

    required property QtObject contract

    // UI-only state, never touched by the controller.
    property bool format_confirm_open: false
    // The line whose « Retirer » asks for confirmation; -1 while none does.
    property int remove_confirm_index: -1
    property bool restore_confirm_open: false
    property bool copy_choice_open: false
    // The control that opened the dialog up, which takes the focus back.
    property Item opener: null
    property alias current_tab: tab_bar.currentIndex

    title: "Tovexa — Ridodore do Rivud 24O"
    width: 600
    height: 540
    minimumWidth: 520
    // Whatever the content: below its own height, a tab's rows scroll, so
    // that the window fits a small screen.
    minimumHeight: 480
    visible: false

    // It opens tall enough for all it shows (measured by its first frame);
    // from then on its size is the user's, or the window manager's on a
    // small screen, and what does not fit scrolls.
    property bool first_frame_shown: false
    onFrameSwapped: if (visible) first_frame_shown = true
    Binding on height {
        when: !root.first_frame_shown
        value: Math.max(540, page.implicitHeight)
        restoreMode: Binding.RestoreNone
    }

    // A dark system appearance is taken over; a light one is the style's.
    SystemColours {
        id: system_colours
        window: root
    }
    readonly property bool dark_appearance: system_colours.dark

    // A dimming layer is up: the page behind it is disabled, so that no
    // click, focus, key, tooltip or screen-reader action reaches it, and
    // neither shortcuts nor drops act.
    readonly property bool layer_shown: format_confirm_open || remove_confirm_index >= 0
                                        || restore_confirm_open || copy_choice_open
                                        || contract.formatting
    // A line that went away under its dialog (the board read anew) takes
    // the dialog with it.
    Connections {
        target: root.contract
        function onSounds_changed() {
            if (root.remove_confirm_index >= root.contract.sounds.length)
                root.remove_confirm_index = -1
        }
    }

    WhyDisabled {
        id: reasons
        contract: root.contract
    }

    ColumnLayout {
        id: page
        anchors.fill: parent
        spacing: 0
        enabled: !root.layer_shown

        // Focus comes back from a dialog and the formatting overlay to the
        // button that opened them (to « Formater la mémoire » when it has
        // gone, a line removed with its button).
        onEnabledChanged: {
            if (!enabled)
                return
            const back = root.opener && root.opener.visible ? root.opener : sounds_page.format_button
            root.opener = null
            back.forceActiveFocus(Qt.TabFocusReason)
        }

        HoverHandler {
            id: page_pointer
        }

        Rectangle {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Layout.minimumHeight: 64
            color: Palette.HEADER.background

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 2

                Label {
                    objectName: "header_title"
                    text: "Ridodore do Rivud 24O — gestion des sons & firmware"
                    font.pixelSize: 17
                    font.weight: 700
                    color: Palette.HEADER.title
                    // A narrow window takes a smaller font before it cuts
                    // anything off.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                }
                Label {
                    text: "Ravelle · Tovexa"
                    font.pixelSize: 12
                    color: Palette.HEADER.second_line
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 14
            spacing: 12

            DeviceBox {
                contract: root.contract
                why: reasons
                Layout.fillWidth: true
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

                        PageScroller {
                            id: sounds_scroller
                            objectName: "sounds_scroller"
                            contentHeight: sounds_page.height
                            implicitHeight: sounds_page.implicitHeight

                            SoundsPage {
                                id: sounds_page
                                width: sounds_scroller.width
                                height: Math.max(sounds_scroller.height, implicitHeight)
                                contract: root.contract
                                why: reasons
                                onFormat_requested: root.format_confirm_open = true
                                onRemove_requested: (index, from) => {
                                    root.opener = from
                                    root.remove_confirm_index = index
                                }
                                onRestore_requested: (from) => {
                                    root.opener = from
                                    root.restore_confirm_open = true
                                }
                                onCopy_requested: (from) => {
                                    root.opener = from
                                    root.copy_choice_open = true
                                }
                            }
                        }
                        PageScroller {
                            id: firmware_scroller
                            objectName: "firmware_scroller"
                            contentHeight: firmware_page.height
                            implicitHeight: firmware_page.implicitHeight

                            FirmwarePage {
                                id: firmware_page
                                width: firmware_scroller.width
                                height: Math.max(firmware_scroller.height, implicitHeight)
                                contract: root.contract
                                why: reasons
                            }
                        }
                    }
                }
            }

            StatusLine {
                contract: root.contract
                Layout.fillWidth: true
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
        reasons: reasons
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
        onEntered: (drag) => drag.accepted = !root.layer_shown && reasons.choose_file === ""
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

    ConfirmDialog {
        objectName: "remove_dialog"
        visible: root.remove_confirm_index >= 0
        card_name: "remove_card"
        cancel_name: "remove_cancel_button"
        action_name: "remove_confirm_button"
        title_text: "Retirer ce son ?"
        message_text: root.contract.remove_messages[root.remove_confirm_index] ?? ""
        action_text: "Retirer"
        action_why: reasons.remove(root.remove_confirm_index)
        onCancelled: root.remove_confirm_index = -1
        onConfirmed: {
            const index = root.remove_confirm_index
            root.remove_confirm_index = -1
            root.contract.remove_sound(index)
        }
    }

    ConfirmDialog {
        objectName: "restore_dialog"
        visible: root.restore_confirm_open
        card_name: "restore_card"
        cancel_name: "restore_cancel_button"
        action_name: "restore_confirm_button"
        title_text: root.contract.restore_label + " ?"
        message_text: root.contract.restore_message
        action_text: "Restaurer"
        action_why: reasons.restore
        onCancelled: root.restore_confirm_open = false
        onConfirmed: {
            root.restore_confirm_open = false
            root.contract.restore_sounds()
        }
    }

    CopyDialog {
        objectName: "copy_dialog"
        visible: root.copy_choice_open
        contract: root.contract
        reasons: reasons
        onCancelled: root.copy_choice_open = false
        onChosen: (ports) => {
            root.copy_choice_open = false
            root.contract.copy_sounds(ports)
        }
    }

    FormattingOverlay {
        objectName: "formatting_overlay"
        visible: contract.formatting
    }
}
