/*
 * Turns each colour into a relative luminance from its linearised, weighted channels, then
 * compares two luminances as a ratio.
 */
#pragma once
// The contrast ratio of two colours, as WCAG defines it.

#include <QColor>
#include <algorithm>
#include <cmath>

namespace tovexa::ui::testing {

inline double wcag_channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double relative_luminance(const QColor& colour) {
    return 0.2126 * wcag_channel(colour.redF()) + 0.7152 * wcag_channel(colour.greenF()) +
           0.0722 * wcag_channel(colour.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    // The order of arguments does not matter; black and white give 1.05 / 0.05 = 21, and equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace tovexa::ui::testing
