#pragma once
// Every box and dialog the program shows goes through one presenter, which the
// application object owns. The default shows real Qt dialogs; tests put in a
// scripted one.
#include <QtGlobal>
#include <memory>
#include <string>
#include <vector>

class QWidget;

enum class TBoxIcon { None, Stop, Warning, Question, Information };

struct TBox {
    std::string Caption; // Windows-1252, like every text
    std::string Text;
    TBoxIcon Icon = TBoxIcon::None;
    std::vector<std::string> Buttons; // in the order shown
    int DefaultButton = 0; // Enter
    int EscapeButton = 0; // Escape or closing the box
};

class TPresenter {
public:
    virtual ~TPresenter() = default;
    // Modal; returns the index of the button that closed the box.
    virtual int ShowBox(const TBox &box) = 0;
    // The folder dialog, owned by owner. OK: true and path holds the chosen
    // folder's full path; Cancel: false and path is untouched.
    virtual bool BrowseForFolder(QWidget *owner, std::string &path) = 0;
    // A file operation's progress dialog with a Cancel button.
    virtual void ShowProgress(const std::string &caption, const std::string &from,
                              const std::string &to) = 0;
    // False once the user has cancelled.
    virtual bool UpdateProgress(qint64 done, qint64 total) = 0;
    virtual void HideProgress() = 0;
};

std::unique_ptr<TPresenter> CreateQtPresenter();
