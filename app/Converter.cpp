// The program module: the application object, the one window, the loop.
#include "app/U_Converte.h"
#include "forms/Application.h"
#include "rtl/Termination.h"

int main(int argc, char *argv[]) {
    TApplication App(argc, argv);
    try {
        Application->Initialize();
        Application->CreateForm(Frm_Converter);
        Application->Run();
    } catch (const std::exception &E) {
        return ShowLastResortError(E);
    }
    return TerminationExitCode();
}
