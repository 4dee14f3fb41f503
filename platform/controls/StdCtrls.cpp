/*
 * Paints and sizes a text label and a check box, and ties a label to the widget it names for
 * screen readers. A label's text decides its size: a change of caption, font or size ends in
 * AdjustSize, which overrides whatever size was asked for. The check box is a shell round an inner
 * button that holds the checked state, takes the focus and does the painting. For accessibility,
 * both directions go through NamedWidget: the label reports its widget, and the widget finds its
 * label by searching its window.
 */
#include "controls/StdCtrls.h"

#include "controls/Frame3D.h"
#include "rtl/Text.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>

namespace {
constexpr int LabelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
constexpr int CheckTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
constexpr int IndicatorSize = 13; // the box, its sunken edge included
constexpr int IndicatorGap = 4; // between the box and the caption

// A check box drawn as the stored layout expects it, whatever the style: a
// 13-pixel box and a 4-pixel gap, the rest of the width for the caption. The
// whole control takes the click; the focus shows as a dotted frame round the
// caption.
class TCheckBoxButton : public QCheckBox {
public:
    explicit TCheckBoxButton(QWidget *parent) : QCheckBox(parent) {}

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        // Centred vertically with integer division: in a control 17 pixels high the box starts at
        // row (17 - 13) / 2 = 2.
        QRect box(0, (height() - IndicatorSize) / 2, IndicatorSize, IndicatorSize);
        ButtonEdge(painter, box, palette(), false);
        painter.fillRect(box, palette().color(isDown() ? QPalette::Button : QPalette::Base));
        if (isChecked()) {
            // The tick: seven columns three pixels high, down to the third, then up.
            static const int tops[] = {2, 3, 4, 3, 2, 1, 0};
            // Column 0 fills rows 3 to 5 below the top of box, column 2 rows 5 to 7, and column 6
            // rows 1 to 3.
            for (int column = 0; column < 7; ++column)
                painter.fillRect(box.left() + 1 + column, box.top() + 1 + tops[column], 1, 3,
                                 palette().color(QPalette::WindowText));
        }
        // In a control 100 pixels wide the caption gets 83 pixels, starting at x = 17.
        const QRect room(IndicatorSize + IndicatorGap, 0, width() - IndicatorSize - IndicatorGap,
                         height());
        painter.setPen(palette().color(QPalette::WindowText));
        QRect caption;
        // The rectangle the text really took comes back in caption; the focus frame is built from
        // that, not from room.
        painter.drawText(room, CheckTextFlags, text(), &caption);
        if (hasFocus()) {
            QPen dotted(palette().color(QPalette::WindowText), 1, Qt::CustomDashLine);
            dotted.setDashPattern({1, 1});
            painter.setPen(dotted);
            // A one-pixel pen draws the right and bottom lines just past the rectangle's size, so
            // only the left and top need moving out. The intersection keeps all four lines inside
            // the widget when the caption fills it.
            const QRect frame = caption.adjusted(-1, -1, 0, 0);
            painter.drawRect(frame.intersected(rect().adjusted(0, 0, -1, -1)));
        }
    }
};
// A label, and the label for the widget it names.
class TLabelAccessible : public TCaptionAccessible<TLabel, QAccessible::StaticText> {
public:
    using TCaptionAccessible::TCaptionAccessible;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = TCaptionAccessible::relations(match);
        // The cast holds because the TLabel constructor installs this interface for TLabel.
        QWidget *named = static_cast<TLabel *>(widget())->NamedWidget();
        if (named && (match & QAccessible::Labelled))
            found.emplace_back(QAccessible::queryAccessibleInterface(named), QAccessible::Labelled);
        return found;
    }
};
} // namespace

// Compares with NamedWidget, so for a label set on a TCheckBox the match is its inner button, not
// the TCheckBox. If several labels name one widget, the first found wins. The whole window is
// searched at each call.
TLabel *LabelOf(const QWidget *widget) {
    for (TLabel *label : widget->window()->findChildren<TLabel *>())
        if (label->NamedWidget() == widget)
            return label;
    return nullptr;
}

QString TLabelledAccessible::text(QAccessible::Text t) const {
    const QString text = QAccessibleWidget::text(t);
    if (t != QAccessible::Name || !text.isEmpty())
        return text;
    const TLabel *label = LabelOf(widget());
    return label ? ShownCaption(label->Caption()) : text;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
TLabelledAccessible::relations(QAccessible::Relation match) const {
    auto found = QAccessibleWidget::relations(match);
    if (match & QAccessible::Label)
        if (TLabel *label = LabelOf(widget()))
            found.emplace_back(QAccessible::queryAccessibleInterface(label), QAccessible::Label);
    return found;
}

TLabel::TLabel(QObject *AOwner) : TControl(AOwner) {
    UseAccessibleInterface<TLabel, TLabelAccessible>();
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    AdjustSize();
}

void TLabel::SetCaption(const std::string &caption) {
    FCaption = caption;
    AdjustSize();
    // A new caption of the same size causes no resize, hence the explicit repaint.
    update();
    CaptionChanged();
}

QWidget *TLabel::NamedWidget() const {
    if (!FFocusControl)
        return nullptr;
    return FFocusControl->focusProxy() ? FFocusControl->focusProxy() : FFocusControl.data();
}

void TLabel::AdjustSize() {
    // Measured with the flags paintEvent draws with; different flags could clip the text. The
    // comparison below also ends the recursion: resize leads to resizeEvent, which calls this
    // again and finds the size right.
    const QSize fit = fontMetrics().size(LabelFlags, AnsiToQString(FCaption));
    if (size() != fit)
        resize(fit);
}

void TLabel::changeEvent(QEvent *event) {
    TControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustSize();
}

void TLabel::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    AdjustSize();
}

void TLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button)); // not transparent
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), LabelFlags, AnsiToQString(FCaption));
}

TCheckBox::TCheckBox(QObject *AOwner) : TControl(AOwner), FBox(new TCheckBoxButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FBox);
}

void TCheckBox::SetCaption(const std::string &caption) {
    // The original string is kept so that Caption returns it unchanged, without a conversion back
    // from the button's text.
    FCaption = caption;
    FBox->setText(AnsiToQString(caption));
}

bool TCheckBox::GetChecked() const { return FBox->isChecked(); }

void TCheckBox::SetChecked(bool checked) { FBox->setChecked(checked); }

void TCheckBox::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    // The button must span the control, since its click area is its own rectangle.
    FBox->setGeometry(rect());
}
