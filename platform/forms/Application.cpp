#include "forms/Application.h"

#include "forms/FormReader.h"
#include "forms/Forms.h"
#include "forms/InputBlocker.h"
#include "rtl/Termination.h"
#include "rtl/Text.h"

#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTranslator>
#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>

TApplication *Application = nullptr;

std::string ApplicationTitleFromPath(const std::string &path) {
    std::string name = path.substr(0, 255);
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() > 1)
        name = name.substr(0, 1) + AnsiLowerCase(name.substr(1));
    return name;
}

std::string ErrorBoxText(const std::string &message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv),
      FTitle(ApplicationTitleFromPath(FileNameToAnsi(applicationFilePath().toStdString()))),
      FPresenter(CreateQtPresenter()) {
    Application = this;
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    // Qt's own dialogs speak the system's language, as the Windows shell's do.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

TApplication::~TApplication() {
    while (!FForms.empty())
        delete FForms.back(); // unlisted by its destroyed() signal
    Application = nullptr;
}

// COM has no counterpart on Linux: nothing to initialise there. What is set
// up instead: a termination signal ends the program as its closed window does.
void TApplication::Initialize() {
    const int wake = HandleTerminationSignals();
    auto *notifier = new QSocketNotifier(wake, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, wake] {
        char drained[16];
        while (read(wake, drained, sizeof drained) > 0) {
        }
        CloseOnTermination();
    });
}

// Every other window closes as its close button closes it (a box answers
// with its escape button, the progress dialog cancels, the command that
// opened it goes on), then the main window, which ends the loop: the normal
// way out.
void TApplication::CloseOnTermination() {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget *window : topLevelWidgets())
        if (window != FMainForm && window->isVisible())
            windows.emplace_back(window);
    for (const QPointer<QWidget> &window : windows)
        if (window)
            window->close();
    if (FMainForm)
        FMainForm->close();
}

void TApplication::InitializeForm(TForm *form) {
    FForms.push_back(form);
    connect(form, &QObject::destroyed, this, [this, form] {
        std::erase(FForms, form);
        if (FMainForm == form)
            FMainForm = nullptr;
    });
    ReadComponentResource(form);
    try {
        form->DoCreate();
    } catch (...) {
        HandleException(form);
    }
    if (!FMainForm)
        FMainForm = form;
}

void TApplication::Run() {
    if (TerminationRequested())
        return;
    if (FMainForm)
        FMainForm->show();
    exec();
}

void TApplication::HandleException(QObject *) {
    try {
        throw;
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

bool TApplication::Terminated(bool atOnce) {
    if (atOnce || !FRequestsTaken.isValid() || FRequestsTaken.hasExpired(100)) {
        // Qt counts a window's close among the input, so nothing is held
        // back here: the input is dropped instead.
        const TInputBlocker noInput;
        processEvents();
        FRequestsTaken.start();
    }
    return TerminationRequested();
}

void TApplication::CallWhenIdle(QObject *context, std::function<void()> call) {
    if (FHandling > 0)
        FIdleCalls.emplace_back(context, std::move(call));
    else
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

void TApplication::ShowException(const std::exception &E) {
    TBox box;
    box.Caption = FTitle;
    box.Text = ErrorBoxText(E.what());
    box.Icon = TBoxIcon::Stop;
    box.Buttons = {"OK"};
    FPresenter->ShowBox(box);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    if (event->type() == QEvent::Show && TerminationRequested() && receiver->isWidgetType() &&
        static_cast<QWidget *>(receiver)->isWindow())
        QMetaObject::invokeMethod(static_cast<QWidget *>(receiver), &QWidget::close,
                                  Qt::QueuedConnection);
    // The main window closed within the handling of another event, that is
    // while a command runs (its transfer's progress shows): the command ends
    // as at a termination signal, then the window closes.
    if (event->type() == QEvent::Close && receiver == FMainForm && FHandling > 0 &&
        !TerminationRequested()) {
        RequestTerminationByClose();
        CloseOnTermination();
        return true;
    }
    // Closes are not counted: a window's close comes inside the close of its
    // window-system window.
    const bool counted = event->type() != QEvent::Close;
    FHandling += counted;
    const auto handled = qScopeGuard([&] {
        FHandling -= counted;
        if (FHandling == 0)
            for (auto &[context, call] : std::exchange(FIdleCalls, {}))
                if (context)
                    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    });
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &) {
        HandleException(receiver);
        return true;
    }
}

void ShowMessage(const std::string &Msg) {
    TBox box;
    box.Caption = Application->Title();
    box.Text = Msg;
    box.Buttons = {"OK"};
    Application->Presenter().ShowBox(box);
}

std::string LastResortText(const std::exception &E) {
    const auto *error = dynamic_cast<const Exception *>(&E);
    std::string className;
    if (error) {
        className = error->ClassName();
    } else {
        int status = 0;
        char *demangled = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
        className = status == 0 ? demangled : typeid(E).name();
        std::free(demangled);
    }
    // The module that holds the address, else the program itself.
    void *address = error ? error->ExceptAddr() : nullptr;
    std::string moduleName = QCoreApplication::applicationFilePath().toStdString();
    uintptr_t offset = reinterpret_cast<uintptr_t>(address);
    Dl_info module{};
    if (address && ::dladdr(address, &module) && module.dli_fname && *module.dli_fname) {
        moduleName = module.dli_fname;
        offset -= reinterpret_cast<uintptr_t>(module.dli_fbase);
    }
    moduleName = FileNameToAnsi(moduleName.substr(moduleName.find_last_of('/') + 1));
    const std::string message = E.what();
    const char *stop = !message.empty() && message.back() != '.' ? "." : "";
    return Format("Exception %s in module %s at %016llX.\r\n%s%s\r\n", className.c_str(),
                  moduleName.c_str(), static_cast<unsigned long long>(offset), message.c_str(),
                  stop);
}

int ShowLastResortError(const std::exception &E) {
    TBox box;
    box.Caption = "Application Error";
    box.Text = LastResortText(E);
    box.Icon = TBoxIcon::Stop;
    box.Buttons = {"OK"};
    Application->Presenter().ShowBox(box);
    return 1;
}
