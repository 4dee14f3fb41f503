/*
 * Pushes Qt's wait cursor when constructed and pops it when destroyed, so nested instances unwind
 * in order.
 */
#include "db/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() : FShown(qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    if (FShown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    if (FShown)
        QGuiApplication::restoreOverrideCursor();
}
