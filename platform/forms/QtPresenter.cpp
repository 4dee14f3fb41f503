#include "forms/Presenter.h"

#include "rtl/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

namespace {
// A box stands with its frame centred on the screen. The window manager adds
// the frame once the box shows: it is taken to be that of another window of
// the program (Qt's own placement allows for it above the box only).
class TScreenCentredBox : public QMessageBox {
protected:
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        QMargins frame;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            const QRect outer = window->frameGeometry(), inner = window->geometry();
            if (window != this && window->isVisible() && outer != inner) {
                frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
                break;
            }
        }
        QRect framed = rect().marginsAdded(frame);
        framed.moveCenter(screen()->geometry().center());
        // Not yet on the screen, the box is placed by its inside.
        move(framed.topLeft() + QPoint(frame.left(), frame.top()));
    }
};

// While a transfer's progress shows, the program's other windows take no
// input, as under a modal dialog, so that no second command starts on the
// same cursor; a click there brings the progress forward. Unlike a modal
// dialog it lets the main window be closed, which ends the running command
// (TApplication::notify).
class TInputToProgressOnly : public QObject {
public:
    explicit TInputToProgressOnly(QWidget *progress) : FProgress(progress) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A box of the transfer (an error, a question) is modal: Qt keeps
        // the input for it.
        if (!dynamic_cast<QInputEvent *>(event) || QApplication::activeModalWidget())
            return false;
        QWindow *window = qobject_cast<QWindow *>(watched);
        if (watched->isWidgetType())
            window = static_cast<QWidget *>(watched)->window()->windowHandle();
        if (!window || window == FProgress->windowHandle())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            FProgress->raise();
            FProgress->activateWindow();
        }
        return true;
    }

private:
    QWidget *FProgress;
};

class TQtPresenter : public TPresenter {
public:
    int ShowBox(const TBox &box) override {
        TScreenCentredBox dialog;
        dialog.setWindowTitle(AnsiToQString(box.Caption));
        dialog.setText(AnsiToQString(box.Text));
        dialog.setTextFormat(Qt::PlainText);
        static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical,
                                                  QMessageBox::Warning, QMessageBox::Question,
                                                  QMessageBox::Information};
        dialog.setIcon(icons[static_cast<int>(box.Icon)]);
        std::vector<QPushButton *> buttons;
        for (const std::string &caption : box.Buttons)
            buttons.push_back(dialog.addButton(AnsiToQString(caption), QMessageBox::AcceptRole));
        if (!buttons.empty()) {
            dialog.setDefaultButton(buttons.at(static_cast<size_t>(box.DefaultButton)));
            dialog.setEscapeButton(buttons.at(static_cast<size_t>(box.EscapeButton)));
        }
        dialog.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (dialog.clickedButton() == buttons[i])
                return static_cast<int>(i);
        return box.EscapeButton;
    }

    bool BrowseForFolder(QWidget *owner, std::string &path) override {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const QString chosen = QFileDialog::getExistingDirectory(owner, QString(), desktop);
        if (chosen.isEmpty())
            return false;
        path = FileNameToAnsi(chosen.toStdString());
        return true;
    }

    void ShowProgress(const std::string &caption, const std::string &from,
                      const std::string &to) override {
        FDialog = std::make_unique<QProgressDialog>();
        FDialog->setWindowTitle(AnsiToQString(caption));
        FDialog->setLabelText(AnsiToQString(from) + QStringLiteral("\n\u2192 ") +
                              AnsiToQString(to));
        FDialog->setCancelButtonText(QStringLiteral("Cancelar"));
        FDialog->setMinimumDuration(0);
        FDialog->setRange(0, 1000);
        FDialog->show();
        FInputBlocker = std::make_unique<TInputToProgressOnly>(FDialog.get());
        QApplication::processEvents();
    }

    bool UpdateProgress(qint64 done, qint64 total) override {
        if (!FDialog)
            return true;
        FDialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        QApplication::processEvents();
        return !FDialog->wasCanceled();
    }

    void HideProgress() override {
        FInputBlocker.reset();
        FDialog.reset();
    }

private:
    std::unique_ptr<QProgressDialog> FDialog;
    std::unique_ptr<TInputToProgressOnly> FInputBlocker;
};
} // namespace

std::unique_ptr<TPresenter> CreateQtPresenter() { return std::make_unique<TQtPresenter>(); }
