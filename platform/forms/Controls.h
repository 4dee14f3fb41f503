#pragma once
// TControl: what every control of a form description shares: its place and
// size on its parent, its alignment, its cursor and its place in the tab order.
#include "Component.h"

#include <QWidget>

class TControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
public:
    enum TAlign { alNone, alClient };
    Q_ENUM(TAlign)
    enum TCursor { crDefault, crArrow, crIBeam, crHandPoint };
    Q_ENUM(TCursor)

    explicit TControl(QObject *AOwner);

    int Left() const { return x(); }
    void SetLeft(int v) { move(v, y()); }
    int Top() const { return y(); }
    void SetTop(int v) { move(x(), v); }
    int Width() const { return width(); }
    void SetWidth(int v) { resize(v, height()); }
    int Height() const { return height(); }
    void SetHeight(int v) { resize(width(), v); }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    // -1: the control takes no part in the tab order.
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order) { FTabOrder = order; }
    // The form's scaling rule for the sizes the control stores besides its
    // place and size, which the form scales itself.
    virtual void ScaleStoredSizes(int /*numerator*/, int /*denominator*/) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FillParent();

    TAlign FAlign = alNone;
    TCursor FCursor = crDefault;
    int FTabOrder = -1;
};
