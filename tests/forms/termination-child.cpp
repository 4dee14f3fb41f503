// For the termination tests: a program as the converter is built, with two
// forms, that sends itself the signal of its second argument (0: closes its
// main window instead) at the step its first argument names:
//   create    while a box of the first form's FormCreate is open;
//   idle      in the loop, the main form shown;
//   box       while a box is open in the loop, after which a second box comes;
//   progress  while a progress dialog shows.
// It prints what each box answered, each form shown and destroyed, and ends
// with the program's exit code.
#include "forms/Application.h"
#include "forms/Forms.h"
#include "rtl/Termination.h"
#include "rtl/Text.h"

#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
const char *Step = "";
int Signal = 0;

void Say(const std::string &line) {
    std::puts(line.c_str());
    std::fflush(stdout);
}

// The signal comes from outside the program's code, once the loop runs.
void SignalSoon() {
    QTimer::singleShot(50, [] {
        if (Signal)
            kill(getpid(), Signal);
        else
            Application->MainForm()->close();
    });
}

void AskTwoButtons() {
    TBox box;
    box.Caption = Application->Title();
    box.Text = "Continuar?";
    box.Buttons = {"Sim", "Não"_ansi};
    box.EscapeButton = 1;
    Say("answer " + std::to_string(Application->Presenter().ShowBox(box)));
}

// Nothing else ends it: without the signal the dialog would stay till the end.
void Progress() {
    TPresenter &presenter = Application->Presenter();
    presenter.ShowProgress("Copiando...", "a", "b");
    SignalSoon();
    for (int step = 0; step < 500; ++step) {
        if (!presenter.UpdateProgress(step, 500)) {
            Say("progress cancelled");
            break;
        }
        usleep(10000);
    }
    presenter.HideProgress();
}
} // namespace

class TFrm_First : public TForm {
    Q_OBJECT
public:
    ~TFrm_First() override { Say("First destroyed"); }
public slots:
    void FormCreate(QObject *) {
        if (std::strcmp(Step, "create") == 0) {
            SignalSoon();
            AskTwoButtons();
        }
    }

protected:
    void showEvent(QShowEvent *event) override {
        TForm::showEvent(event);
        Say("First shown");
        QTimer::singleShot(0, this, [] {
            if (std::strcmp(Step, "idle") == 0) {
                SignalSoon();
            } else if (std::strcmp(Step, "box") == 0) {
                SignalSoon();
                AskTwoButtons();
                AskTwoButtons();
            } else if (std::strcmp(Step, "progress") == 0) {
                Progress();
            }
        });
    }
};

class TFrm_Second : public TForm {
    Q_OBJECT
public:
    ~TFrm_Second() override { Say("Second destroyed"); }
};

TFrm_First *Frm_First = nullptr;
TFrm_Second *Frm_Second = nullptr;

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    Step = argv[1];
    Signal = std::atoi(argv[2]);
    TApplication App(argc, argv);
    Application->Initialize();
    Application->CreateForm(Frm_First);
    Application->CreateForm(Frm_Second);
    Application->Run();
    Say("Run returned");
    return TerminationExitCode();
}

#include "termination-child.moc"
