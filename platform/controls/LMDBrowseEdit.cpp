/*
 * Joins a line edit and a folder button into one field for a folder path, gives each part its own
 * screen reader interface, and lends the text cursor its own blink rate. Browse hands the current
 * text to the presenter, stores a chosen path and then restores activation and focus. The event
 * filter swaps the application-wide cursor flash time in when the edit gains the focus and out
 * when it loses it. FSavedFlashTime holds the value to put back and is negative while nothing is
 * borrowed.
 */
#include "controls/LMDBrowseEdit.h"

#include "controls/Frame3D.h"
#include "controls/StdCtrls.h"
#include "forms/Application.h"
#include "rtl/Text.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleHints>
#include <QToolButton>
#include <QWindow>
#include <limits>

namespace {
// Must match the two one-pixel rings ButtonEdge draws, or the children would cover the edge or
// leave a gap.
constexpr int EdgeWidth = 2;
constexpr int ButtonWidth = 18;

QPixmap FolderIcon() {
    QPixmap icon(12, 10);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(QColor(128, 128, 0));
    painter.setBrush(QColor(255, 255, 0));
    // An outline drawn with a pen reaches one pixel past the given size, so 11 by 7 covers 12 by 8
    // pixels and ends exactly at the pixmap's border.
    painter.drawRect(0, 2, 11, 7); // the body
    painter.drawRect(0, 0, 4, 2); // the tab
    // Yellow over columns 1 to 4 of rows 1 and 2 wipes out the line between tab and body, so the
    // two read as one shape.
    painter.fillRect(1, 1, 4, 2, QColor(255, 255, 0));
    return icon;
}

// The edit's text, named by the edit's label, read and changed as Qt's own
// line edits are.
class TFolderTextAccessible : public TLabelledAccessible,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit TFolderTextAccessible(QLineEdit *edit)
        : TLabelledAccessible(edit, QAccessible::EditableText) {}
    // The result is an untyped pointer, and each base class lies at its own address inside the
    // object, so the cast to the exact interface has to come before the return.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return TLabelledAccessible::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? Edit()->text() : TLabelledAccessible::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override {
        if (t == QAccessible::Value)
            Edit()->setText(text);
        else
            TLabelledAccessible::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = TLabelledAccessible::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int *start, int *end) const override {
        // A line edit has at most one selection, so an index other than 0 reports an empty range.
        const bool selected = index == 0 && Edit()->hasSelectedText();
        *start = selected ? Edit()->selectionStart() : 0;
        *end = selected ? Edit()->selectionEnd() : 0;
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    // With room for a single selection, adding one replaces the one that is there.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        // The interface gives an end position but Qt wants a length: 2 to 5 becomes a start of 2
        // and a length of 3.
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    // Measured from the text cursor, which stands where the edit has scrolled
    // its text to, in the middle of the rectangle it takes.
    QRect characterRect(int offset) const override {
        const QString text = Edit()->text();
        // There is no character at the end position, so an offset equal to the length also gets an
        // empty rectangle.
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(Edit()->font());
        const QRect cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor's middle plus the text width up to offset, minus the width up to the cursor.
        // With the middle at 50, the cursor after 3 characters and each 7 wide, offset 1 lies at
        // 50 + 7 - 21 = 36.
        const int left = cursor.x() + cursor.width() / 2 +
                         metrics.horizontalAdvance(text.left(offset)) -
                         metrics.horizontalAdvance(text.left(Edit()->cursorPosition()));
        return {Edit()->mapToGlobal(QPoint(left, cursor.y())),
                QSize(metrics.horizontalAdvance(text.at(offset)), cursor.height())};
    }
    int offsetAtPoint(const QPoint &point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    // The edit scrolls to keep its cursor in view, so moving the cursor to start brings the text
    // there into sight.
    void scrollToSubstring(int start, int) override { Edit()->setCursorPosition(start); }
    QString attributes(int offset, int *start, int *end) const override {
        *start = *end = offset;
        return {};
    }

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override {
        // The end is exclusive: putting X over 1 to 3 of abcdef gives aXdef. Deleting passes an
        // empty text and inserting an empty range. setText leaves the cursor at the end of the new
        // text.
        Edit()->setText(Edit()->text().replace(start, end - start, text));
    }

private:
    QLineEdit *Edit() const { return static_cast<QLineEdit *>(widget()); }
};

// The button says what it does and, as its description, which field it fills.
class TBrowseButtonAccessible : public TPressAccessible<QAccessibleWidget> {
public:
    explicit TBrowseButtonAccessible(QToolButton *button)
        : TPressAccessible(button, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QStringLiteral("Escolher pasta");
        // The parent's focus proxy is the line edit, set in the constructor, so the description is
        // the name that edit reports. Changing the proxy would change what is read here.
        if (t == QAccessible::Description)
            return QAccessible::queryAccessibleInterface(widget()->parentWidget()->focusProxy())
                ->text(QAccessible::Name);
        return TPressAccessible::text(t);
    }

protected:
    void Click() override { static_cast<QToolButton *>(widget())->click(); }
};

// The interfaces of the two parts of every browse edit.
QAccessibleInterface *BrowseEditPart(const QString &, QObject *object) {
    // Qt asks the factory about objects of many kinds. Returning null for anything but a direct
    // child of a browse edit leaves those to other factories.
    if (!object->isWidgetType() || !qobject_cast<TLMDBrowseEdit *>(object->parent()))
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new TFolderTextAccessible(edit);
    if (auto *button = qobject_cast<QToolButton *>(object))
        return new TBrowseButtonAccessible(button);
    return nullptr;
}
} // namespace

TLMDBrowseEdit::TLMDBrowseEdit(QObject *AOwner)
    : TControl(AOwner), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)) {
    // A static is initialised once, so the factory is installed with the first browse edit and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(BrowseEditPart);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FEdit);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FEdit->setFrame(false);
    // Lifts the line edit's default limit of 32767 characters, so that a longer path is not cut.
    FEdit->setMaxLength(std::numeric_limits<int>::max());
    QPalette white = FEdit->palette();
    white.setColor(QPalette::Base, Qt::white);
    FEdit->setPalette(white);
    FEdit->installEventFilter(this);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setIcon(FolderIcon());
    FButton->setIconSize(QSize(12, 10));
    connect(FButton, &QToolButton::clicked, this, &TLMDBrowseEdit::Browse);
}

// An edit destroyed while it has the focus would otherwise leave its blink rate in force for the
// rest of the application.
TLMDBrowseEdit::~TLMDBrowseEdit() { ReturnBlinkRate(); }

std::string TLMDBrowseEdit::Path() const { return QStringToAnsi(FEdit->text()); }

void TLMDBrowseEdit::SetPath(const std::string &path) { FEdit->setText(AnsiToQString(path)); }

void TLMDBrowseEdit::Browse() {
    // The button itself refuses the focus, so a click on it brings the focus to the edit here,
    // before the dialog opens.
    if (!FEdit->hasFocus())
        FEdit->setFocus(Qt::MouseFocusReason);
    std::string path = Path();
    // The text changes only when the presenter returns true, while the focus is taken back in
    // either case.
    if (Application->Presenter().BrowseForFolder(window(), path))
        SetPath(path);
    TakeFocusBack();
}

// However the dialog ended, its owner is the active window again and this
// edit has the focus. The window system may hand the window the focus while
// the dialog still stands, and Qt does not activate a window that a dialog
// blocks: then the window has the focus and no control in it has.
void TLMDBrowseEdit::TakeFocusBack() {
    QWidget *owner = window();
    if (QApplication::activeWindow() != owner) {
        // The window system has already given this window the focus and only Qt's own record lags
        // behind, so that record is set directly. Otherwise the window system has to be asked.
        if (owner->windowHandle() && QGuiApplication::focusWindow() == owner->windowHandle())
            QApplication::setActiveWindow(owner);
        else
            owner->activateWindow();
    }
    FEdit->setFocus(Qt::OtherFocusReason);
}

void TLMDBrowseEdit::TakeBlinkRate() {
    QStyleHints *hints = QGuiApplication::styleHints();
    // Saves only the first time: a second focus-in without a focus-out between would store the
    // borrowed period as the one to restore.
    if (FSavedFlashTime < 0)
        FSavedFlashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(2 * FCaret.BlinkRate()); // one period: shown, then hidden
}

void TLMDBrowseEdit::ReturnBlinkRate() {
    // Makes a repeated call harmless, such as the destructor's after the focus has already gone.
    if (FSavedFlashTime < 0)
        return;
    QGuiApplication::styleHints()->setCursorFlashTime(FSavedFlashTime);
    FSavedFlashTime = -1;
}

// Before the line edit sees its focus arrive it starts blinking, at the
// period then in force.
bool TLMDBrowseEdit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FEdit && event->type() == QEvent::FocusIn)
        TakeBlinkRate();
    else if (watched == FEdit && event->type() == QEvent::FocusOut)
        ReturnBlinkRate();
    // The events are only observed; passing them on lets the line edit handle its focus as usual.
    return TControl::eventFilter(watched, event);
}

void TLMDBrowseEdit::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect inside = rect();
    ButtonEdge(painter, inside, palette(), false);
    painter.fillRect(inside, Qt::white);
}

void TLMDBrowseEdit::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    // At 200 by 24 the inside spans columns 2 to 197. The edit takes 2 to 179 and the button 180
    // to 197; the + 1 below is there because right() is the last column inside, not the one after
    // it.
    const QRect inside = rect().adjusted(EdgeWidth, EdgeWidth, -EdgeWidth, -EdgeWidth);
    FEdit->setGeometry(inside.adjusted(0, 0, -ButtonWidth, 0));
    FButton->setGeometry(inside.right() - ButtonWidth + 1, inside.top(), ButtonWidth,
                         inside.height());
}
