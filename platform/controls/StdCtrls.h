#pragma once
// TLabel, a line of text on the button face, sized to fit it, and TCheckBox, a two-state box with
// its caption on the right.
#include "forms/Controls.h"

#include <QPointer>
#include <string>

class QCheckBox;

class TLabel : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
public:
    Q_INVOKABLE explicit TLabel(QObject *AOwner);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    // The control the label names: screen readers read the caption as the
    // name of the widget that takes the focus for it.
    QWidget *FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget *control) { FFocusControl = control; }
    // That widget: the control's focus proxy, else the control; none without a control.
    QWidget *NamedWidget() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The size always follows the text: a stored or scaled size does not stick.
    void AdjustSize();

    std::string FCaption;
    QPointer<QWidget> FFocusControl;
};

// The label in the widget's window that names it, if any.
TLabel *LabelOf(const QWidget *widget);

// The accessible interface of a widget that a label may name: the label's
// caption is its name unless an accessible name was set, and the label is
// reached from it, as Qt links a QLabel and its buddy.
class TLabelledAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;
};

class TCheckBox : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
public:
    Q_INVOKABLE explicit TCheckBox(QObject *AOwner);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    bool GetChecked() const;
    void SetChecked(bool checked);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::string FCaption;
    QCheckBox *FBox;
};
