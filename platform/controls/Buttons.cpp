/*
 * Turns a left press, drag and release into one OnClick call and draws the button to match.
 * FPressed remembers that the press began here, while FDown says only whether the button is drawn
 * pushed in. Release clears both before Click runs the handler, and a screen reader's press ends
 * in the same Click.
 */
#include "controls/Buttons.h"

#include "controls/Frame3D.h"
#include "forms/Application.h"
#include "rtl/Text.h"

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int GlyphSpacing = 4;
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;

// A push button with one action, the click.
class TSpeedButtonAccessible
    : public TPressAccessible<TCaptionAccessible<TSpeedButton, QAccessible::Button>> {
public:
    using TPressAccessible::TPressAccessible;

protected:
    void Click() override { static_cast<TSpeedButton *>(widget())->Click(); }
};
} // namespace

TSpeedButton::TSpeedButton(QObject *AOwner) : TControl(AOwner) {
    UseAccessibleInterface<TSpeedButton, TSpeedButtonAccessible>();
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background for such a widget, so paintEvent has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSpeedButton::SetCaption(const std::string &caption) {
    FCaption = caption;
    update();
    CaptionChanged();
}

void TSpeedButton::Click() {
    if (!OnClick)
        return;
    try {
        OnClick(this);
    } catch (...) {
        // Click is reached from Qt's event handling, which exceptions must not pass through, so
        // they stop here.
        Application->HandleException(this);
    }
}

void TSpeedButton::SetGlyph(const QString &path) {
    FGlyphPath = path;
    const QImage image(path);
    FGlyph = QPixmap::fromImage(image);
    // An image that failed to load has no bottom-left pixel to read; the glyph then stays null and
    // paintEvent leaves out both it and the spacing.
    if (!image.isNull())
        FGlyph.setMask(
            FGlyph.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    update();
}

void TSpeedButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    QRect inside = rect();
    ButtonEdge(painter, inside, palette(), !FDown);

    // Glyph and caption are centred as one block; a pushed button shifts it.
    const QString text = AnsiToQString(FCaption);
    const int textWidth = fontMetrics().size(Qt::TextShowMnemonic, text).width();
    const int spacing = !FGlyph.isNull() && !text.isEmpty() ? GlyphSpacing : 0;
    const int blockWidth = FGlyph.width() + spacing + textWidth;
    const QPoint shift = FDown ? QPoint(1, 1) : QPoint();
    // With a width of 75, a glyph of 16 and text of 30, the block is 16 + 4 + 30 = 50 wide and
    // starts at 12, or at 13 when pushed.
    const int left = (width() - blockWidth) / 2 + shift.x();
    if (!FGlyph.isNull())
        painter.drawPixmap(left, (height() - FGlyph.height()) / 2 + shift.y(), FGlyph);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(left + FGlyph.width() + spacing, shift.y(), textWidth, height()),
                     TextFlags, text);
}

void TSpeedButton::SetDown(bool down) {
    if (down == FDown)
        return;
    FDown = down;
    repaint(); // at once: a long OnClick must find the button already up
}

void TSpeedButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    SetDown(true);
}

void TSpeedButton::mouseMoveEvent(QMouseEvent *event) {
    // Dragging off the button lifts it but keeps FPressed, so dragging back pushes it in again.
    if (FPressed)
        SetDown(rect().contains(event->position().toPoint()));
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    SetDown(false);
    if (rect().contains(event->position().toPoint()))
        Click();
}
