import QtQuick

// The window's shortcuts, with the platform's modifier. Each acts only when
// its button would, and none while a dimming layer is up.
Item {
    required property QtObject contract
    required property WhyDisabled reasons
    required property bool layer_shown

    signal tab_chosen(int index)

    Shortcut {
        sequences: [StandardKey.Open]
        enabled: !layer_shown && reasons.choose_file === ""
        onActivated: contract.browse_audio()
    }
    Shortcut {
        sequences: [StandardKey.Refresh, "F5"]
        enabled: !layer_shown && reasons.detect === ""
        onActivated: contract.detect()
        // Where Refresh already is F5 the two sequences coincide, which Qt
        // reports as ambiguous: both are this one action.
        onActivatedAmbiguously: contract.detect()
    }
    Shortcut {
        sequence: "Ctrl+1"
        enabled: !layer_shown
        onActivated: tab_chosen(0)
    }
    Shortcut {
        sequence: "Ctrl+2"
        enabled: !layer_shown
        onActivated: tab_chosen(1)
    }
}
