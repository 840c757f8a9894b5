import QtQuick
import QtQml.Models

// The system's colours, which the window takes over in a dark appearance:
// Fusion keeps its own light palette whatever the platform says, and a dark
// platform palette is taken over as it is, each colour group (active,
// inactive, disabled) from the same group of the system's, so that a
// disabled control keeps the disabled look. In a light appearance nothing is
// set and the style's own palette, disabled colours included, shows.
//
// Each role is a Binding rather than `palette.X: dark ? colour : undefined`:
// this Qt turns an undefined colour into black instead of resetting it, and
// a role given for every group at once may land after the disabled one and
// overwrite it.
QtObject {
    id: colours

    required property QtObject window

    readonly property SystemPalette active: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property SystemPalette inactive: SystemPalette { colorGroup: SystemPalette.Inactive }
    readonly property SystemPalette disabled: SystemPalette { colorGroup: SystemPalette.Disabled }
    readonly property bool dark: active.window.hslLightness < 0.5

    readonly property var roles: [
        "window", "windowText", "base", "alternateBase", "text", "button", "buttonText",
        "highlight", "highlightedText", "light", "midlight", "mid", "dark", "shadow",
        "placeholderText"
    ]

    readonly property Instantiator bindings: Instantiator {
        model: {
            const pairs = []
            for (const group of ["active", "inactive", "disabled"])
                for (const role of colours.roles)
                    pairs.push({ group: group, role: role })
            return pairs
        }
        delegate: Binding {
            required property var modelData
            target: colours.window
            property: "palette." + modelData.group + "." + modelData.role
            value: colours[modelData.group][modelData.role]
            when: colours.dark
        }
    }
}
