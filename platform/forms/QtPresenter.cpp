/*
 * Shows message boxes, the folder dialog and file progress with Qt widgets, turning Windows-1252
 * texts into Qt strings and a chosen path back. A box or the folder dialog blocks until it is
 * answered. Progress instead spans several calls, from ShowProgress through repeated
 * UpdateProgress to HideProgress, with the dialog and its input blocker held in between. During
 * that time events are processed only inside those calls, so a click on Cancel is noticed at an
 * update.
 */
#include "forms/Presenter.h"

#include "forms/InputBlocker.h"
#include "rtl/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace {
// A box stands with its frame centred on the screen. The window manager adds
// the frame once the box shows: it is taken to be that of another window of
// the program (Qt's own placement allows for it above the box only).
class TScreenCentredBox : public QMessageBox {
protected:
    void showEvent(QShowEvent *event) override {
        // The base class does Qt's own placement here, so it has to run before the move below or
        // it would override it.
        QMessageBox::showEvent(event);
        QMargins frame;
        // With no other framed window visible the margins stay zero, and the box is centred by its
        // inside alone.
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            const QRect outer = window->frameGeometry(), inner = window->geometry();
            if (window != this && window->isVisible() && outer != inner) {
                frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
                break;
            }
        }
        // For a 300x100 box with a frame of 4 left, right and below and 30 above, the framed size
        // is 308x134. On a 1920x1080 screen at the origin it starts at (806, 473), so the inside
        // goes to (810, 503).
        QRect framed = rect().marginsAdded(frame);
        framed.moveCenter(screen()->geometry().center());
        // Not yet on the screen, the box is placed by its inside.
        move(framed.topLeft() + QPoint(frame.left(), frame.top()));
    }
};

class TQtPresenter : public TPresenter {
public:
    int ShowBox(const TBox &box) override {
        TScreenCentredBox dialog;
        dialog.setWindowTitle(AnsiToQString(box.Caption));
        dialog.setText(AnsiToQString(box.Text));
        dialog.setTextFormat(Qt::PlainText);
        // Indexed by the value of TBoxIcon, so the order must follow that enumeration.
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
        // The buttons share one role, so the clicked button itself, not the result of exec(),
        // gives the index.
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
        // Qt would otherwise hold the dialog back until the operation proves long enough.
        FDialog->setMinimumDuration(0);
        FDialog->setRange(0, 1000);
        FDialog->show();
        FInputBlocker = std::make_unique<TInputBlocker>(FDialog.get());
        QApplication::processEvents();
    }

    bool UpdateProgress(qint64 done, qint64 total) override {
        if (!FDialog)
            return true;
        // Progress is counted in thousandths, because a byte count may not fit the int that Qt
        // takes: 3000000000 of 4000000000 gives 750. A total of zero shows no progress instead of
        // dividing by it.
        FDialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        QApplication::processEvents();
        return !FDialog->wasCanceled();
    }

    void HideProgress() override {
        // The blocker keeps a plain pointer to the dialog, so it goes first.
        FInputBlocker.reset();
        FDialog.reset();
    }

private:
    // Declared before the blocker, so that the blocker is also destroyed first when the presenter
    // goes.
    std::unique_ptr<QProgressDialog> FDialog;
    std::unique_ptr<TInputBlocker> FInputBlocker;
};
} // namespace

std::unique_ptr<TPresenter> CreateQtPresenter() { return std::make_unique<TQtPresenter>(); }
