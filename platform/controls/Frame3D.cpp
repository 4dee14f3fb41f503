/*
 * Draws bevels as nested one-pixel rings of four filled strips, with the caller's rectangle
 * carrying the position from one ring, and from one call, to the next.
 */
#include "controls/Frame3D.h"

#include <QPainter>
#include <QPalette>

void Frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight,
             int width) {
    // Stops early when the rectangle is used up: one of 3 by 3 has room for two rings, whatever
    // the width.
    for (int i = 0; i < width && rect.isValid(); ++i) {
        painter.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
        // Drawn after the top and left strips, so the top-right and bottom-left corner pixels take
        // bottomRight.
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
}

void ButtonEdge(QPainter &painter, QRect &rect, const QPalette &palette, bool raised) {
    const QColor light = palette.color(QPalette::Light);
    const QColor midlight = palette.color(QPalette::Midlight);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor shadow = palette.color(QPalette::Shadow);
    if (raised) {
        Frame3D(painter, rect, light, shadow, 1);
        Frame3D(painter, rect, midlight, dark, 1);
    } else {
        Frame3D(painter, rect, dark, light, 1);
        Frame3D(painter, rect, shadow, midlight, 1);
    }
}
