#pragma once
// TLabel, a line of text on the button face, sized to fit it, and TCheckBox, a two-state box with
// its caption on the right.
#include "forms/Controls.h"

#include <string>

class QCheckBox;

class TLabel : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
public:
    Q_INVOKABLE explicit TLabel(QObject *AOwner);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The size always follows the text: a stored or scaled size does not stick.
    void AdjustSize();

    std::string FCaption;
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
