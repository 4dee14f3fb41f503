#pragma once
// Counts the events of one type that an object receives (paints, say).
#include <QEvent>
#include <QObject>

class TEventCounter : public QObject {
public:
    TEventCounter(QObject *watched, QEvent::Type type) : FType(type) {
        watched->installEventFilter(this);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        Count += event->type() == FType;
        return false;
    }

private:
    QEvent::Type FType;
};
