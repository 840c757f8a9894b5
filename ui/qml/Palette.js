.pragma library

// Every colour the window draws itself, in one place: the QML reads them
// from here, and a test holds every text to 4.5:1 (WCAG AA) against what it
// is read on, in the light and the dark appearance.

// The window colours of the standard style, light and dark, that texts
// without a background of their own are read on.
var WINDOW = {
    light: ["#FFFFFF", "#EFEFEF", "#ECECEC", "#E6E6E6"],
    dark: ["#1E1E1E", "#323232"]
}

// Texts on the window: the given colours in the dark appearance; in the
// light one, darker shades of the same hues (the given ones reach only
// about 1.5:1 there). The error red is given for light backgrounds: a shade
// darker holds 4.5:1 on the darkest light window too, and a lighter one
// on a dark window.
var ON_DARK_WINDOW = {
    device_ready: "#69DB7C",   // a board identified and its information shown
    attention: "#F7B955",      // driver missing, record not read, limits
    device_absent: "#AEB8C2",  // no board identified
    label: "#9AA5B1",          // "Sons stockés :"
    error: "#F58994"           // a sound that cannot be decoded
}
var ON_LIGHT_WINDOW = {
    device_ready: "#1C752B",
    attention: "#8E5A07",
    device_absent: "#586675",
    label: "#5A6674",
    error: "#CA1123"
}

// Fixed colours, the same in both appearances.
var HEADER = { background: "#1F2933", title: "#FFFFFF", second_line: "#9AA5B1" }
var CARD = { background: "#232B33", title: "#FFFFFF", message: "#CBD2D9" }
var DIMMING = "#CC000000"
// By status_kind: 3 error, 2 success, any other value neutral.
var STATUS = {
    neutral: { background: "#F5F7FA", text: "#3E4C59" },
    success: { background: "#E3F9E5", text: "#207227" },
    error: { background: "#FBEAE5", text: "#CF1124" }
}

// The texts on a window of this colour (the style's palette.window).
function on_window(window_colour) {
    return window_colour.hslLightness < 0.5 ? ON_DARK_WINDOW : ON_LIGHT_WINDOW
}

function status_tone(kind) {
    return kind === 3 ? STATUS.error : kind === 2 ? STATUS.success : STATUS.neutral
}

// Every text colour with each background it is read on, for the contrast
// test: [{ what, text, background }].
function text_pairs() {
    const pairs = []
    const add = (what, text, backgrounds) => {
        for (const background of backgrounds)
            pairs.push({ what: what, text: text, background: background })
    }
    for (const role in ON_LIGHT_WINDOW)
        add(role + " (clair)", ON_LIGHT_WINDOW[role], WINDOW.light)
    for (const role in ON_DARK_WINDOW)
        add(role + " (sombre)", ON_DARK_WINDOW[role], WINDOW.dark)
    add("titre de l'en-tête", HEADER.title, [HEADER.background])
    add("seconde ligne de l'en-tête", HEADER.second_line, [HEADER.background])
    add("titre du dialogue", CARD.title, [CARD.background])
    add("message du dialogue", CARD.message, [CARD.background])
    for (const tone in STATUS)
        add("ligne d'état " + tone, STATUS[tone].text, [STATUS[tone].background])
    return pairs
}
