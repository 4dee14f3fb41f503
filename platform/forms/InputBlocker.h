#pragma once
// While a command runs and lets the window system's requests through, the
// program's windows take no input, as under a modal dialog, so that no
// second command starts on the same cursor. Unlike a modal dialog it lets the
// main window be closed, which ends the running command (TApplication).
#include <QObject>

class QWidget;

class TInputBlocker : public QObject {
public:
    // Input still reaches the window open (a progress dialog), where given;
    // a click elsewhere brings it forward. A modal box keeps its input.
    explicit TInputBlocker(QWidget *open = nullptr);
    ~TInputBlocker() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FOpen;
};
