#pragma once
// The application object: title, main form, message loop, the presenter of
// every box, and the two boxes through which the program speaks.
#include "forms/Presenter.h"
#include "rtl/SysUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class TForm;

DECLARE_EXCEPTION(EResNotFound, Exception)

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override; // the exit steps: owned forms go, newest first

    // The platform's start: from here on SIGTERM, SIGINT and SIGHUP end the
    // program as closing its window does (CloseOnTermination).
    void Initialize();

    // Creates a form from its description. Reference names the instance before
    // its construction starts (so it is valid in OnCreate) and is emptied when
    // the construction fails.
    template <class T>
    void CreateForm(T *&Reference);

    // Shows the main form and runs the message loop until it is closed; does
    // neither once a termination signal has come.
    void Run();

    const std::string &Title() const { return FTitle; }
    TForm *MainForm() const { return FMainForm; }

    TPresenter &Presenter() { return *FPresenter; }
    void SetPresenter(std::unique_ptr<TPresenter> presenter) { FPresenter = std::move(presenter); }

    // Whether the program is to end: a termination signal came, or the main
    // window was closed while a command ran (notify). A command asks between
    // its steps. The window system's requests that wait meanwhile, a close
    // among them, are taken first: at once, or at most every tenth of a
    // second. Input that came meanwhile is dropped.
    bool Terminated(bool atOnce = false);

    // Calls call in context's thread once no event's handling is under way:
    // not within a command, nor a box or dialog it shows. What a command
    // changes as it goes is then told once, where it ends, even though the
    // command lets the window system's requests through meanwhile.
    void CallWhenIdle(QObject *context, std::function<void()> call);

    // The application's error box for the exception being handled.
    void HandleException(QObject *Sender);
    void ShowException(const std::exception &E);

    // Errors that escape an event handler go to the error box; the loop goes
    // on. After a termination request every window that shows is closed.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void InitializeForm(TForm *form);
    void CloseOnTermination();

    std::string FTitle;
    std::unique_ptr<TPresenter> FPresenter;
    std::vector<TForm *> FForms;
    TForm *FMainForm = nullptr;
    int FHandling = 0; // events other than closes under way, nested
    QElapsedTimer FRequestsTaken; // when Terminated last took the waiting requests
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> FIdleCalls;
};

extern TApplication *Application;

// Modal box with the application title, the text unchanged and one OK button.
void ShowMessage(const std::string &Msg);

// The title rule applied to a program file path.
std::string ApplicationTitleFromPath(const std::string &path);

// The error box's text: a full stop added when the last byte is above '.'.
std::string ErrorBoxText(const std::string &message);

// The run time's last-resort handler for an error that left the program body:
// shows "Application Error" and gives the exit code, 1.
int ShowLastResortError(const std::exception &E);
std::string LastResortText(const std::exception &E);

template <class T>
void TApplication::CreateForm(T *&Reference) {
    void *memory = ::operator new(sizeof(T));
    Reference = static_cast<T *>(memory);
    T *form;
    try {
        form = new (memory) T();
    } catch (...) {
        Reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    try {
        InitializeForm(form);
    } catch (...) {
        Reference = nullptr;
        delete form;
        throw;
    }
}
