/*
 * Keeps alClient controls as large as their parent and gives controls their cursor and shown
 * caption. SetAlign() and a change of parent both lead to FillParent(), which fits the control at
 * once and watches the parent; eventFilter() then repeats the fit at each resize.
 */
#include "forms/Controls.h"

#include "rtl/Text.h"

#include <QEvent>

TControl::TControl(QObject *AOwner) : QWidget(qobject_cast<QWidget *>(AOwner)) {}

void TControl::SetAlign(TAlign align) {
    FAlign = align;
    FillParent();
}

void TControl::SetCursor(TCursor cursor) {
    FCursor = cursor;
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::ArrowCursor, Qt::IBeamCursor,
                                             Qt::PointingHandCursor};
    if (cursor == crDefault)
        unsetCursor();
    else
        setCursor(shapes[cursor]);
}

// An alClient control follows its parent's size.
void TControl::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        FillParent();
}

void TControl::FillParent() {
    if (FAlign != alClient || !parentWidget())
        return;
    parentWidget()->removeEventFilter(this);
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
}

bool TControl::eventFilter(QObject *watched, QEvent *event) {
    // A former parent keeps the filter, so only the current parent's resizes count.
    if (watched == parentWidget() && event->type() == QEvent::Resize && FAlign == alClient)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TControl::CaptionChanged() {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString ShownCaption(const std::string &caption) {
    const QString marked = AnsiToQString(caption);
    QString shown;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        // The second '&' of a pair is taken as the letter after the first, and a lone '&' at the
        // end is dropped: "R&&D &Go&" shows as "R&D Go".
        if (marked[i] == u'&' && ++i == marked.size())
            break;
        shown += marked[i];
    }
    return shown;
}
