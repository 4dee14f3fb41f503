#pragma once
// The three-dimensional frames the controls draw around themselves.
#include <QColor>
#include <QRect>

class QPainter;
class QPalette;

// width rings of one pixel: top and left edges in topLeft, bottom and right in
// bottomRight; rect shrinks to what lies inside.
void Frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight,
             int width);

// The two-pixel edge of a button, standing out (raised) or pushed in; a pushed
// in edge is also the edge of an edit box.
void ButtonEdge(QPainter &painter, QRect &rect, const QPalette &palette, bool raised);
