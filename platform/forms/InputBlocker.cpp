/*
 * Swallows input events bound for the application's windows while the object lives, by a filter on
 * the application itself, and lets through those of one chosen window.
 */
#include "forms/InputBlocker.h"

#include <QApplication>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>

TInputBlocker::TInputBlocker(QWidget *open) : FOpen(open) { qApp->installEventFilter(this); }

TInputBlocker::~TInputBlocker() { qApp->removeEventFilter(this); }

bool TInputBlocker::eventFilter(QObject *watched, QEvent *event) {
    // A box (an error, a question) is modal: Qt keeps the input for it.
    if (!dynamic_cast<QInputEvent *>(event) || QApplication::activeModalWidget())
        return false;
    // Input may arrive at a native window or at a widget; both are reduced to the top-level native
    // window for the comparison below.
    QWindow *window = qobject_cast<QWindow *>(watched);
    if (watched->isWidgetType())
        window = static_cast<QWidget *>(watched)->window()->windowHandle();
    if (!window || (FOpen && window == FOpen->windowHandle()))
        return false;
    if (FOpen && event->type() == QEvent::MouseButtonPress) {
        FOpen->raise();
        FOpen->activateWindow();
    }
    return true;
}
