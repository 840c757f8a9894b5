#pragma once
// The chosen sound's waveform: one column per pixel, from the lowest to the
// highest sample of the runs it covers, over the part to write highlighted;
// past the free memory shaded, the limit drawn; and the listening cursor.
// Display only: every value comes from the window's contract.

#include <QByteArray>
#include <QColor>
#include <QQuickPaintedItem>

namespace tovexa::ui {

class WaveformView : public QQuickPaintedItem {
    Q_OBJECT
    // clang-format off
    // Each run's lowest then highest sample, native 16-bit integers.
    Q_PROPERTY(QByteArray peaks READ peaks WRITE set_peaks NOTIFY changed)
    // In seconds of the sound; negative positions are not drawn.
    Q_PROPERTY(double duration MEMBER duration_ NOTIFY changed)
    Q_PROPERTY(double selection_start MEMBER selection_start_ NOTIFY changed)
    Q_PROPERTY(double selection_end MEMBER selection_end_ NOTIFY changed)
    Q_PROPERTY(double limit MEMBER limit_ NOTIFY changed)
    Q_PROPERTY(double cursor MEMBER cursor_ NOTIFY changed)
    Q_PROPERTY(QColor wave_color MEMBER wave_color_ NOTIFY changed)
    Q_PROPERTY(QColor selection_color MEMBER selection_color_ NOTIFY changed)
    Q_PROPERTY(QColor shade_color MEMBER shade_color_ NOTIFY changed)
    Q_PROPERTY(QColor limit_color MEMBER limit_color_ NOTIFY changed)
    // clang-format on

public:
    explicit WaveformView(QQuickItem* parent = nullptr);

    QByteArray peaks() const { return peaks_; }
    void set_peaks(const QByteArray& value);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double x_of(double seconds) const;

    QByteArray peaks_;
    double duration_ = 0.0;
    double selection_start_ = 0.0;
    double selection_end_ = 0.0;
    double limit_ = -1.0;
    double cursor_ = -1.0;
    QColor wave_color_{0x3E, 0x4C, 0x59};
    QColor selection_color_{0x2F, 0x80, 0xED, 0x40};
    QColor shade_color_{0x80, 0x80, 0x80, 0x60};
    QColor limit_color_{0xF7, 0xB9, 0x55};
};

// Makes WaveformView known to QML as Tovexa.Waveform 1.0.
void register_waveform_view();

}  // namespace tovexa::ui
