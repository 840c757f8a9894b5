.pragma library

// Every colour the window draws itself, in one place: the QML reads them
// from here, and a test holds every text to 4.5:1 (WCAG AA) against what it
// is read on, on any window colour a system may give.

// The least contrast of every text the window colours itself against what
// it is read on (WCAG AA).
var LEAST_CONTRAST = 4.5

// Texts on the window, each in one hue, in two shades to start from: the
// given colours, for a dark window, and darker shades of the same hues for a
// light one (the given ones reach only about 1.5:1 there). The window's
// actual colour then decides: a shade that falls short on it, as both do on
// a mid-grey window, is taken further towards black or white until it reads.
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

// Red, green and blue from 0 to 255, of a colour given as "#RRGGBB" (or
// "#AARRGGBB"), as a QML colour, or already as such a list.
function rgb_of(colour) {
    if (Array.isArray(colour))
        return colour
    if (typeof colour === "string") {
        const hex = colour.slice(colour.length - 6)
        return [0, 2, 4].map(at => parseInt(hex.slice(at, at + 2), 16))
    }
    return [colour.r, colour.g, colour.b].map(c => c * 255)
}

function hex_of(rgb) {
    return "#" + rgb.map(c => {
        const whole = Math.round(c)
        return (whole < 16 ? "0" : "") + whole.toString(16).toUpperCase()
    }).join("")
}

// Relative luminance and contrast ratio, as WCAG defines them.
function luminance(rgb) {
    const linear = rgb.map(c => {
        const v = c / 255
        return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
    })
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
}

function contrast(a, b) {
    const la = luminance(a)
    const lb = luminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// Towards black on a window that black reads better on, else towards white:
// one of them reaches at least 4.58:1 on any window, so a shade that reads
// always exists.
function darker_reads_better(window_rgb) {
    return contrast([0, 0, 0], window_rgb) >= contrast([255, 255, 255], window_rgb)
}

// `colour` where it reads on the window; else its nearest shade towards
// black (`darker`) or white that does. On its way to the extreme a shade's
// luminance moves one way only, so the least step is found by halving,
// over whole 8-bit channels. A shade is held a hair above the least
// contrast, so that the window colour drawn, rounded to whole channels,
// still leaves it there.
function readable(colour, window_rgb, darker) {
    const rgb = rgb_of(colour)
    const window_luminance = luminance(window_rgb)
    const least = LEAST_CONTRAST + 0.05
    const reads = (shade) => {
        const l = luminance(shade)
        return darker ? (window_luminance + 0.05) / (l + 0.05) >= least
                      : (l + 0.05) / (window_luminance + 0.05) >= least
    }
    const target = darker ? 0 : 255
    const shade_at = (step) => rgb.map(c => Math.round(c + (target - c) * step / 255))
    if (reads(rgb))
        return hex_of(rgb)
    let low = 1
    let high = 255
    while (low < high) {
        const middle = Math.floor((low + high) / 2)
        if (reads(shade_at(middle)))
            high = middle
        else
            low = middle + 1
    }
    return hex_of(shade_at(low))
}

// The colour seen where `fill`, with its alpha, lies over `under`: a box's
// faint shade over the window.
function seen_through(fill, under) {
    const top = rgb_of(fill)
    const bottom = rgb_of(under)
    const alpha = typeof fill === "string" ? (fill.length === 9 ? parseInt(fill.slice(1, 3), 16) / 255 : 1)
                                           : fill.a
    return top.map((c, i) => c * alpha + bottom[i] * (1 - alpha))
}

// The texts on a window of this colour (the style's palette.window), each
// role's shade reaching LEAST_CONTRAST on it.
function on_window(window_colour) {
    const window_rgb = rgb_of(window_colour)
    const darker = darker_reads_better(window_rgb)
    const start = darker ? ON_LIGHT_WINDOW : ON_DARK_WINDOW
    const shades = {}
    for (const role in start)
        shades[role] = readable(start[role], window_rgb, darker)
    return shades
}

function status_tone(kind) {
    return kind === 3 ? STATUS.error : kind === 2 ? STATUS.success : STATUS.neutral
}

// Every text colour with each background it is read on, for the contrast
// test, the texts on the window taken on each of `windows` ("#RRGGBB"):
// [{ what, text, background }].
function text_pairs(windows) {
    const pairs = []
    const add = (what, text, backgrounds) => {
        for (const background of backgrounds)
            pairs.push({ what: what, text: text, background: background })
    }
    for (const window of windows) {
        const shades = on_window(window)
        for (const role in shades)
            add(role + " sur " + window, shades[role], [window])
    }
    add("titre de l'en-tête", HEADER.title, [HEADER.background])
    add("seconde ligne de l'en-tête", HEADER.second_line, [HEADER.background])
    add("titre du dialogue", CARD.title, [CARD.background])
    add("message du dialogue", CARD.message, [CARD.background])
    for (const tone in STATUS)
        add("ligne d'état " + tone, STATUS[tone].text, [STATUS[tone].background])
    return pairs
}
