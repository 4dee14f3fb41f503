#pragma once
// TSpeedButton: a raised push button that never takes the keyboard focus,
// showing a glyph and a caption side by side.
#include "forms/Controls.h"

#include <QPixmap>
#include <string>

class TSpeedButton : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(TNotifyEvent OnClick MEMBER OnClick)
public:
    Q_INVOKABLE explicit TSpeedButton(QObject *AOwner);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    // The image file (a resource path like ":/app/Raio.bmp"); the colour of its
    // bottom-left pixel is transparent.
    QString Glyph() const { return FGlyphPath; }
    void SetGlyph(const QString &path);

    // Fires OnClick; an error that escapes it goes to the application's error box.
    void Click();

    // Fired by a click: the left button pressed and released over the button,
    // or a screen reader's press.
    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetDown(bool down);

    std::string FCaption;
    QString FGlyphPath;
    QPixmap FGlyph;
    bool FPressed = false; // the left button went down over the button and is held
    bool FDown = false; // drawn pushed in: pressed and the mouse over it
};
