.pragma library

// The integer nearest to p × 100, halves away from zero, and " %": the
// value is shown as the controller wrote it, never clamped.
function of(p) {
    const scaled = p * 100
    return (Math.sign(scaled) * Math.round(Math.abs(scaled))) + " %"
}
