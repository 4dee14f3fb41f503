#pragma once
// TLMDBrowseEdit: a one-line edit holding a folder's path, with a button at its
// right end that opens the folder dialog.
#include "forms/Controls.h"

#include <QObject>
#include <string>

class QLineEdit;
class QToolButton;

// The text cursor of an edit: BlinkRate is the time, in milliseconds, it stays
// shown and then hidden.
class TLMDCaret : public QObject {
    Q_OBJECT
    Q_PROPERTY(int BlinkRate READ BlinkRate WRITE SetBlinkRate)
public:
    using QObject::QObject;
    int BlinkRate() const { return FBlinkRate; }
    void SetBlinkRate(int rate) { FBlinkRate = rate; }

private:
    int FBlinkRate = 530;
};

class TLMDBrowseEdit : public TControl {
    Q_OBJECT
    Q_PROPERTY(std::string Path READ Path WRITE SetPath)
    Q_PROPERTY(TLMDCaret *Caret READ Caret)
public:
    Q_INVOKABLE explicit TLMDBrowseEdit(QObject *AOwner);
    ~TLMDBrowseEdit() override;

    // The text as it stands: nothing trimmed, nothing shortened.
    std::string Path() const;
    void SetPath(const std::string &path);
    TLMDCaret *Caret() { return &FCaret; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Browse();
    void TakeFocusBack();
    // The blink period is the application's; the edit holds it while it has
    // the focus and gives the previous one back when it loses it.
    void TakeBlinkRate();
    void ReturnBlinkRate();

    TLMDCaret FCaret{this};
    QLineEdit *FEdit;
    QToolButton *FButton;
    int FSavedFlashTime = -1; // -1: the edit's blink period is not in force
};
