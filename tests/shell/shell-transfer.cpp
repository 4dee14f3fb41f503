// One transfer with every question answered "Sim", for the crash sweep and the
// fault tests. The transfer lies between two getppid() calls, which it never
// makes itself, so that a trace tells its system calls from those of the
// start and the end. The text of each box is printed after the second mark
// (so that the sweep's calls stay the transfer's own), in UTF-8, after "box: ".
// Usage: shell-transfer copy|move SOURCE TARGET (file names)
// Exit status: 0 done, 1 failed, 2 aborted, 64 wrong usage.
#include "rtl/Text.h"
#include "shell/FileTransfer.h"
#include "tests/common/ScriptedPresenter.h"

#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc != 4 || (std::strcmp(argv[1], "copy") != 0 && std::strcmp(argv[1], "move") != 0))
        return 64;
    TScriptedPresenter presenter; // no script: the default button, "Sim"
    const std::string source = FileNameToAnsi(argv[2]), target = FileNameToAnsi(argv[3]);
    const TTransferKind kind =
        std::strcmp(argv[1], "copy") == 0 ? TTransferKind::Copy : TTransferKind::Move;
    syscall(SYS_getppid);
    const TTransferOutcome outcome = TransferFile({kind, source, target, presenter});
    syscall(SYS_getppid);
    for (const std::string &text : presenter.Texts())
        std::printf("box: %s\n\n", AnsiToQString(text).toUtf8().constData());
    return outcome == TTransferOutcome::Done ? 0 : outcome == TTransferOutcome::Failed ? 1 : 2;
}
