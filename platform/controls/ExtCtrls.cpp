/*
 * Stores a panel's caption and bevels and paints them, each setter asking for a repaint through
 * update(), which lets Qt merge several changes into one paint.
 */
#include "controls/ExtCtrls.h"

#include "controls/Frame3D.h"
#include "rtl/Text.h"

#include <QPainter>

TPanel::TPanel(QObject *AOwner) : TControl(AOwner) {
    UseAccessibleInterface<TPanel, TCaptionAccessible<TPanel, QAccessible::Pane>>();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetCaption(const std::string &caption) {
    FCaption = caption;
    update();
    CaptionChanged();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    FBevelOuter = bevel;
    update();
}

void TPanel::SetBevelInner(TBevelCut bevel) {
    FBevelInner = bevel;
    update();
}

void TPanel::SetBevelWidth(int width) {
    FBevelWidth = width;
    update();
}

void TPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    QRect inside = rect();
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // The outer bevel must come first, because Frame3D shrinks inside for whatever follows. With
    // both bevels on and a width of 2, the caption is centred in a rectangle 4 pixels in from each
    // side; bvNone takes no room.
    for (TBevelCut bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvRaised)
            Frame3D(painter, inside, light, dark, FBevelWidth);
        else if (bevel == bvLowered)
            Frame3D(painter, inside, dark, light, FBevelWidth);
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(inside, Qt::AlignCenter | Qt::TextShowMnemonic, AnsiToQString(FCaption));
}
