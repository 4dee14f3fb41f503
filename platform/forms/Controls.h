#pragma once
// TControl: what every control of a form description shares: its place and
// size on its parent, its alignment, its cursor and its place in the tab order;
// and what screen readers and test tools read of the controls that paint
// themselves.
#include "rtl/Component.h"

#include <QAccessibleWidget>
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
    // Tells screen readers that the caption, which names the control, changed.
    void CaptionChanged();

private:
    void FillParent();

    TAlign FAlign = alNone;
    TCursor FCursor = crDefault;
    int FTabOrder = -1;
};

// A caption as it is shown: "&&" is one '&', a single '&' marks the letter
// after it and is not shown.
QString ShownCaption(const std::string &caption);

// The accessible interface of a control of class T with a Caption(): the role
// given, named by the caption unless an accessible name was set.
template <class T, QAccessible::Role Role>
class TCaptionAccessible : public QAccessibleWidget {
public:
    explicit TCaptionAccessible(T *control) : QAccessibleWidget(control, Role) {}
    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            return ShownCaption(static_cast<T *>(widget())->Caption());
        return text;
    }
};

// A push button's one action, the press, which Click() carries out. The click
// comes once the caller has its answer: a handler may hold a modal box or
// dialog open for as long as the user likes.
template <class Base>
class TPressAccessible : public Base {
public:
    using Base::Base;
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &action) override {
        if (action != QAccessibleActionInterface::pressAction())
            return;
        // Goes with the control when it goes first.
        QMetaObject::invokeMethod(
            this->widget(), [this] { Click(); }, Qt::QueuedConnection);
    }

protected:
    virtual void Click() = 0;
};

// Called in the constructor of T: installs, once, the factory that gives
// every T the accessible interface TInterface, made from the T.
template <class T, class TInterface>
void UseAccessibleInterface() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            T *control = qobject_cast<T *>(object);
            return control ? new TInterface(control) : nullptr;
        });
        return true;
    }();
    (void)installed;
}
