/*
 * Paints the waveform item in layers: the selection band, then one vertical line per pixel column
 * spanning the lowest to highest peak of its runs, then the shading and dashed line past the
 * limit, and the cursor on top. Each property change and each resize goes through update() to a
 * fresh paint. x_of turns seconds into pixels for every layer.
 */
#include "ui/waveform_view.h"

#include <QPainter>
#include <QQmlEngine>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tovexa::ui {

WaveformView::WaveformView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &WaveformView::changed, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void WaveformView::set_peaks(const QByteArray& value) {
    // Equal bytes emit nothing, so setting the same peaks again causes no repaint.
    if (peaks_ == value)
        return;
    peaks_ = value;
    emit changed();
}

double WaveformView::x_of(double seconds) const {
    if (duration_ <= 0.0)
        return 0.0;
    // Clamped to the edges: with 180 s over 600 px, 90 s gives 300 and 200 s gives 600.
    return std::clamp(seconds / duration_, 0.0, 1.0) * width();
}

void WaveformView::paint(QPainter* painter) {
    const int columns = static_cast<int>(width());
    const double h = height();
    if (columns <= 0 || h <= 0.0 || duration_ <= 0.0)
        return;
    painter->fillRect(QRectF(x_of(selection_start_), 0, x_of(selection_end_) - x_of(selection_start_), h),
                      selection_color_);

    // Each column takes the runs whose start falls in it, and at least one.
    const auto runs = static_cast<std::size_t>(peaks_.size()) / (2 * sizeof(std::int16_t));
    if (runs > 0) {
        std::vector<std::int16_t> pairs(runs * 2);
        std::memcpy(pairs.data(), peaks_.constData(), pairs.size() * sizeof(std::int16_t));
        painter->setPen(QPen(wave_color_, 1.0));
        const double middle = h / 2.0;
        // Full scale reaches to one pixel short of each edge.
        const double scale = (h / 2.0 - 1.0) / 32768.0;
        for (int x = 0; x < columns; ++x) {
            // With 31 007 runs over 600 columns, column 0 takes runs 0–50 and column 1 runs
            // 51–102. With fewer runs than columns, one run repeats in neighbouring columns.
            const std::size_t first = runs * static_cast<std::size_t>(x) / columns;
            const std::size_t last =
                std::max(first + 1, runs * static_cast<std::size_t>(x + 1) / columns);
            int low = 32767;
            int high = -32768;
            for (std::size_t run = first; run < std::min(last, runs); ++run) {
                low = std::min<int>(low, pairs[2 * run]);
                high = std::max<int>(high, pairs[2 * run + 1]);
            }
            if (low > high)
                continue;
            painter->drawLine(QPointF(x + 0.5, middle - high * scale),
                              QPointF(x + 0.5, middle - low * scale + 0.5));
        }
    }

    // Only a limit inside the sound is drawn; -1 means none.
    if (limit_ >= 0.0 && limit_ < duration_) {
        const double at = x_of(limit_);
        painter->fillRect(QRectF(at, 0, width() - at, h), shade_color_);
        painter->setPen(QPen(limit_color_, 2.0, Qt::DashLine));
        painter->drawLine(QPointF(at, 0), QPointF(at, h));
    }
    if (cursor_ >= 0.0) {
        painter->setPen(QPen(limit_color_.darker(150), 2.0));
        painter->drawLine(QPointF(x_of(cursor_), 0), QPointF(x_of(cursor_), h));
    }
}

void register_waveform_view() {
    qmlRegisterType<WaveformView>("Tovexa.Waveform", 1, 0, "WaveformView");
}

}  // namespace tovexa::ui
