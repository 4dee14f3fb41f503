#include "controls/Gauges.h"

#include "controls/StdCtrls.h"
#include "forms/Application.h"
#include "rtl/SysUtils.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace {
// A progress bar whose value is Progress, read as the shown percentage.
class TGaugeAccessible : public TLabelledAccessible, public QAccessibleValueInterface {
public:
    explicit TGaugeAccessible(TGauge *gauge)
        : TLabelledAccessible(gauge, QAccessible::ProgressBar) {}
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return TLabelledAccessible::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(Gauge()->PercentDone());
        return TLabelledAccessible::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = TLabelledAccessible::state();
        state.readOnly = true;
        return state;
    }
    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant &) override {} // only the program moves the gauge
    QVariant maximumValue() const override { return Gauge()->MaxValue(); }
    QVariant minimumValue() const override { return Gauge()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge *Gauge() const { return static_cast<TGauge *>(widget()); }
};
} // namespace

TGauge::TGauge(QObject *AOwner) : TControl(AOwner) {
    UseAccessibleInterface<TGauge, TGaugeAccessible>();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TGauge::PercentDone() const {
    if (FMaxValue == FMinValue)
        return 0;
    return static_cast<int>(100.0 * (static_cast<double>(FProgress) - FMinValue) /
                            (static_cast<double>(FMaxValue) - FMinValue));
}

void TGauge::SetProgress(int value) {
    const int shown = PercentDone();
    value = std::clamp(value, FMinValue, FMaxValue);
    if (value == FProgress)
        return;
    FProgress = value;
    if (PercentDone() != shown)
        RepaintNow();
    AnnounceValue();
}

void TGauge::SetMaxValue(int value) {
    if (value == FMaxValue)
        return;
    if (value < FMinValue)
        throw EInvalidOperation(Format("Value must be between %d and %d", FMinValue + 1,
                                       std::numeric_limits<int>::max()));
    FMaxValue = value;
    if (FProgress > value)
        FProgress = value;
    RepaintNow();
    AnnounceValue();
}

// Screen readers hear of a new position or range at once, but not more than
// once a second: a command that moves the gauge at every row would keep them
// busy long after it ended. A change within the second is told when control
// returns to the event loop. Nothing is built for them while none listens.
void TGauge::AnnounceValue() {
    if (!QAccessible::isActive())
        return;
    if (!FAnnounced.isValid() || FAnnounced.hasExpired(1000)) {
        Announce();
    } else if (!FAnnouncePending) {
        FAnnouncePending = true;
        Application->CallWhenIdle(this, [this] { Announce(); });
    }
}

void TGauge::Announce() {
    FAnnouncePending = false;
    FAnnounced.start();
    QAccessibleValueChangeEvent event(this, FProgress);
    QAccessible::updateAccessibility(&event);
}

// A long operation sets the progress without returning to the event loop, so
// the bar must be drawn there and then.
void TGauge::RepaintNow() {
    if (isVisible())
        repaint();
}

// Drawn whole off-screen and copied in one go, so the bar never flickers.
void TGauge::paintEvent(QPaintEvent *) {
    // The black frame is what the white inside leaves: drawing a rectangle
    // with a pen takes the rasterizer, a hundred times a fill's cost.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inside, Qt::white);
    const int percent = PercentDone();
    const int bar = static_cast<int>(static_cast<qint64>(inside.width()) * percent / 100);
    if (bar > 0)
        painter.fillRect(inside.left(), inside.top(), bar, inside.height(), Qt::black);
    // White drawn by difference: black over white, white over the bar.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(inside, Qt::AlignCenter, QStringLiteral("%1%").arg(percent));
    painter.end();
    QPainter(this).drawImage(0, 0, image);
}
