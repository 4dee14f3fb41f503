#include "controls/LMDBrowseEdit.h"

#include "controls/Frame3D.h"
#include "forms/Application.h"
#include "rtl/Text.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleHints>
#include <QToolButton>
#include <limits>

namespace {
constexpr int EdgeWidth = 2;
constexpr int ButtonWidth = 18;

QPixmap FolderIcon() {
    QPixmap icon(12, 10);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(QColor(128, 128, 0));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawRect(0, 2, 11, 7); // the body
    painter.drawRect(0, 0, 4, 2); // the tab
    painter.fillRect(1, 1, 4, 2, QColor(255, 255, 0));
    return icon;
}
} // namespace

TLMDBrowseEdit::TLMDBrowseEdit(QObject *AOwner)
    : TControl(AOwner), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FEdit);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FEdit->setFrame(false);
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

TLMDBrowseEdit::~TLMDBrowseEdit() { ReturnBlinkRate(); }

std::string TLMDBrowseEdit::Path() const { return QStringToAnsi(FEdit->text()); }

void TLMDBrowseEdit::SetPath(const std::string &path) { FEdit->setText(AnsiToQString(path)); }

void TLMDBrowseEdit::Browse() {
    if (!FEdit->hasFocus())
        FEdit->setFocus(Qt::MouseFocusReason);
    std::string path = Path();
    if (Application->Presenter().BrowseForFolder(window(), path))
        SetPath(path);
}

void TLMDBrowseEdit::TakeBlinkRate() {
    QStyleHints *hints = QGuiApplication::styleHints();
    if (FSavedFlashTime < 0)
        FSavedFlashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(2 * FCaret.BlinkRate()); // one period: shown, then hidden
}

void TLMDBrowseEdit::ReturnBlinkRate() {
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
    const QRect inside = rect().adjusted(EdgeWidth, EdgeWidth, -EdgeWidth, -EdgeWidth);
    FEdit->setGeometry(inside.adjusted(0, 0, -ButtonWidth, 0));
    FButton->setGeometry(inside.right() - ButtonWidth + 1, inside.top(), ButtonWidth,
                         inside.height());
}
