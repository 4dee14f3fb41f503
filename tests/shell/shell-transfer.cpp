// Transfers in one run of a program, every question answered "Sim", for the
// crash sweep and the fault tests. They lie between two getppid() calls,
// which the engine never makes, so that a trace tells its system calls from those of the
// start and the end. The text of each box is printed after the second mark
// (so that the sweep's calls stay the transfer's own), in UTF-8, after "box: ".
// Usage: shell-transfer copy|move SOURCE TARGET [copy|move SOURCE TARGET]... (file names)
// Exit status, of the first transfer that was not done: 0 all done, 1 failed,
// 2 aborted, 64 wrong usage.
#include "rtl/Text.h"
#include "shell/FileTransfer.h"
#include "tests/common/ScriptedPresenter.h"

#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 4 || (argc - 1) % 3 != 0)
        return 64;
    for (int i = 1; i < argc; i += 3)
        if (std::strcmp(argv[i], "copy") != 0 && std::strcmp(argv[i], "move") != 0)
            return 64;
    TScriptedPresenter presenter; // no script: the default button, "Sim"
    TTransferOutcome outcome = TTransferOutcome::Done;
    syscall(SYS_getppid);
    for (int i = 1; i < argc; i += 3) {
        const TTransferKind kind =
            std::strcmp(argv[i], "copy") == 0 ? TTransferKind::Copy : TTransferKind::Move;
        const TTransferOutcome one = TransferFile(
            {kind, FileNameToAnsi(argv[i + 1]), FileNameToAnsi(argv[i + 2]), presenter});
        if (outcome == TTransferOutcome::Done)
            outcome = one;
    }
    syscall(SYS_getppid);
    for (const std::string &text : presenter.Texts())
        std::printf("box: %s\n\n", AnsiToQString(text).toUtf8().constData());
    return outcome == TTransferOutcome::Done ? 0 : outcome == TTransferOutcome::Failed ? 1 : 2;
}
