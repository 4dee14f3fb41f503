#include "FileTransfer.h"

#include "Application.h"
#include "Termination.h"
#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Progress and cancel are looked at once per chunk.
constexpr size_t ChunkSize = 4 << 20;

// Thrown once the user has been told or has declined; unwinding cleans up.
struct TStop {
    TTransferOutcome Outcome;
};

struct TPath {
    explicit TPath(std::string ansi) : Ansi(std::move(ansi)), Name(AnsiToFileName(Ansi)) {}
    std::string Ansi; // for the boxes
    std::string Name; // for the system calls
};

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

std::string Reason(int error) {
    switch (error) {
    case ENOENT: return "O sistema não pode encontrar o arquivo especificado."_ansi;
    case EACCES:
    case EPERM: return "Acesso negado."_ansi;
    case ENOSPC:
    case EDQUOT: return "Não há espaço suficiente no disco."_ansi;
    case EROFS: return "A mídia está protegida contra gravação."_ansi;
    case EFBIG: return "O arquivo é grande demais para o destino."_ansi;
    case ENOTDIR: return "Uma parte do caminho não é uma pasta."_ansi;
    case EISDIR: return "Já existe uma pasta com esse nome."_ansi;
    case ENAMETOOLONG: return "O nome do arquivo é longo demais."_ansi;
    default: return FileNameToAnsi(std::strerror(error));
    }
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open file that is removed again unless it is committed under its final name.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string &folder)
        : FName(folder + "/.copia-XXXXXX"), FHandle(mkostemp(FName.data(), O_CLOEXEC)),
          FCreated(FHandle >= 0) {}
    ~TTemporaryFile() {
        if (FHandle >= 0)
            close(FHandle);
        if (FCreated && !FCommitted)
            unlink(FName.c_str());
    }
    int Handle() const { return FHandle; }
    const std::string &Name() const { return FName; }
    // A failing close is a failed write.
    bool Close() {
        const int handle = FHandle;
        FHandle = -1;
        return close(handle) == 0;
    }
    void Committed() { FCommitted = true; }

private:
    std::string FName;
    int FHandle;
    bool FCreated;
    bool FCommitted = false;
};

class TFileDescriptor {
public:
    explicit TFileDescriptor(int handle) : FHandle(handle) {}
    ~TFileDescriptor() {
        if (FHandle >= 0)
            close(FHandle);
    }
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

class TTransferRun {
public:
    explicit TTransferRun(const TTransfer &transfer)
        : FKind(transfer.Kind), FSource(std::string(transfer.Source)),
          FTarget(std::string(transfer.Target)),
          FProgressDelay(transfer.ProgressDelay) {}
    ~TTransferRun() {
        if (FProgressShown)
            Application->Presenter().HideProgress();
    }

    void Run() {
        if (FSource.Ansi.empty())
            Fail(Format("Não é possível %s: nenhum arquivo de origem foi indicado."_ansi.c_str(), Verb()));
        if (FTarget.Ansi.empty())
            Fail(Format("Não é possível %s: nenhum destino foi indicado."_ansi.c_str(), Verb()));
        struct stat source;
        if (stat(FSource.Name.c_str(), &source) != 0)
            Fail(FSource, errno);
        if (FKind == TTransferKind::Copy)
            RequireRegularFile(source);
        ResolveTarget(source);
        if (FKind == TTransferKind::Move) {
            if (renameat2(AT_FDCWD, FSource.Name.c_str(), AT_FDCWD, FTarget.Name.c_str(),
                          FReplace ? 0 : RENAME_NOREPLACE) == 0)
                return;
            if (errno != EXDEV)
                Fail(FSource, errno);
            // A copy would be wasted if the source could not go afterwards.
            if (faccessat(AT_FDCWD, FolderOf(FSource.Name).c_str(), W_OK, AT_EACCESS) != 0)
                Fail(FSource, errno);
        }
        CopyData();
        if (FKind == TTransferKind::Move)
            RemoveSource();
    }

private:
    const char *Verb() const { return FKind == TTransferKind::Copy ? "copiar" : "mover"; }

    [[noreturn]] void Fail(const std::string &text) {
        TBox box;
        box.Caption = FKind == TTransferKind::Copy ? "Erro ao copiar arquivo" : "Erro ao mover arquivo";
        box.Text = text;
        box.Icon = TBoxIcon::Stop;
        box.Buttons = {"OK"};
        Application->Presenter().ShowBox(box);
        throw TStop{TTransferOutcome::Failed};
    }
    [[noreturn]] void Fail(const TPath &path, int error) { Fail(path, Reason(error)); }
    [[noreturn]] void Fail(const TPath &path, const std::string &reason) {
        Fail(Format("Não é possível %s %s: %s"_ansi.c_str(), Verb(), path.Ansi.c_str(), reason.c_str()));
    }

    void Ask(const std::string &caption, const std::string &text) {
        TBox box;
        box.Caption = caption;
        box.Text = text;
        box.Icon = TBoxIcon::Question;
        box.Buttons = {"Sim", "Não"_ansi};
        box.DefaultButton = 0;
        box.EscapeButton = 1;
        if (Application->Presenter().ShowBox(box) != 0)
            throw TStop{TTransferOutcome::Aborted};
    }

    void RequireRegularFile(const struct stat &source) {
        if (!S_ISREG(source.st_mode))
            Fail(FSource, "Não é um arquivo comum."_ansi);
    }

    // A target that is a folder receives the file under its own name; an
    // existing file is replaced only when the user agrees; a missing folder is
    // made only when the user agrees.
    void ResolveTarget(const struct stat &source) {
        struct stat target;
        bool exists = stat(FTarget.Name.c_str(), &target) == 0;
        if (exists && S_ISDIR(target.st_mode)) {
            FTarget = TPath(FTarget.Ansi + "/" + FileNameOf(FSource.Ansi));
            exists = stat(FTarget.Name.c_str(), &target) == 0;
        }
        if (exists) {
            if (SameFile(source, target))
                Fail(FTarget, "O arquivo de origem e o de destino são o mesmo."_ansi);
            if (S_ISDIR(target.st_mode))
                Fail(FTarget, EISDIR);
            Ask("Confirmar substituição de arquivo"_ansi,
                Format("Esta pasta já contém um arquivo chamado '%s'.\n\n"
                       "Deseja substituir o arquivo existente\n%s\n\npor este?\n%s"_ansi.c_str(),
                       FileNameOf(FTarget.Ansi).c_str(), FTarget.Ansi.c_str(), FSource.Ansi.c_str()));
            FReplace = true;
        } else if (errno == ENOENT) {
            RequireFolder(TPath(FolderOf(FTarget.Ansi)));
        } else {
            Fail(FTarget, errno);
        }
    }

    void RequireFolder(const TPath &folder) {
        struct stat status;
        if (stat(folder.Name.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode))
                Fail(folder, ENOTDIR);
            return;
        }
        if (errno != ENOENT)
            Fail(folder, errno);
        Ask("Confirmar criação de pasta"_ansi,
            Format("A pasta '%s' não existe.\n\nDeseja criá-la?"_ansi.c_str(), folder.Ansi.c_str()));
        for (size_t slash = folder.Name.find('/', 1);; slash = folder.Name.find('/', slash + 1)) {
            const std::string prefix = folder.Name.substr(0, slash);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                const std::string reason = Reason(errno);
                Fail(Format("Não é possível criar a pasta %s: %s"_ansi.c_str(),
                            FileNameToAnsi(prefix).c_str(), reason.c_str()));
            }
            if (slash == std::string::npos)
                break;
        }
    }

    // The data goes to a hidden file beside the target, which takes the
    // target's name only once it is complete. It is on the disk first where a
    // crash could lose a file: before a move removes its source, and before
    // it replaces an existing target. A copy to a new name loses nothing, its
    // source stays, so it leaves the writing to the system, as cp does.
    void CopyData() {
        const TFileDescriptor source(open(FSource.Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat status;
        if (source.Handle() < 0 || fstat(source.Handle(), &status) != 0)
            Fail(FSource, errno);
        RequireRegularFile(status);
        TTemporaryFile temporary(FolderOf(FTarget.Name));
        if (temporary.Handle() < 0)
            Fail(FTarget, errno);
        CopyContent(source.Handle(), temporary.Handle(), status.st_size);
        const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
        const bool durable = FKind == TTransferKind::Move || FReplace;
        if (fchmod(temporary.Handle(), status.st_mode & 0777) != 0 ||
            futimens(temporary.Handle(), times) != 0 || (durable && fsync(temporary.Handle()) != 0) ||
            !temporary.Close())
            Fail(FTarget, errno);
        if (renameat2(AT_FDCWD, temporary.Name().c_str(), AT_FDCWD, FTarget.Name.c_str(),
                      FReplace ? 0 : RENAME_NOREPLACE) != 0)
            Fail(FTarget, errno);
        temporary.Committed();
    }

    void CopyContent(int source, int target, off_t total) {
        FStart = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> buffer; // only when the kernel cannot copy by itself
        off_t done = 0;
        for (;;) {
            if (TerminationSignal())
                throw TStop{TTransferOutcome::Aborted};
            ssize_t copied;
            if (!buffer) {
                copied = copy_file_range(source, nullptr, target, nullptr, ChunkSize, 0);
                if (copied < 0 && done == 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    buffer = std::make_unique<char[]>(ChunkSize);
                    continue;
                }
            } else {
                copied = ReadAndWrite(source, target, buffer.get());
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0)
                Fail(FTarget, errno);
            if (copied == 0)
                return;
            done += copied;
            ReportProgress(done, total);
        }
    }

    ssize_t ReadAndWrite(int source, int target, char *buffer) {
        const ssize_t read = ::read(source, buffer, ChunkSize);
        if (read < 0)
            Fail(FSource, errno);
        for (ssize_t written = 0; written < read;) {
            const ssize_t chunk = write(target, buffer + written, static_cast<size_t>(read - written));
            if (chunk < 0 && errno != EINTR)
                return -1;
            written += chunk > 0 ? chunk : 0;
        }
        return read;
    }

    void ReportProgress(off_t done, off_t total) {
        TPresenter &presenter = Application->Presenter();
        if (!FProgressShown) {
            if (std::chrono::steady_clock::now() - FStart < FProgressDelay)
                return;
            presenter.ShowProgress(FKind == TTransferKind::Copy ? "Copiando..." : "Movendo...",
                                   FSource.Ansi, FTarget.Ansi);
            FProgressShown = true;
        }
        if (!presenter.UpdateProgress(done, total))
            throw TStop{TTransferOutcome::Aborted};
    }

    // The copy is on the disk, its name too, before the source goes.
    void RemoveSource() {
        const TFileDescriptor folder(open(FolderOf(FTarget.Name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Handle() < 0 || fsync(folder.Handle()) != 0)
            Fail(FTarget, errno);
        if (unlink(FSource.Name.c_str()) != 0)
            Fail(FSource, errno);
    }

    TTransferKind FKind;
    TPath FSource;
    TPath FTarget;
    std::chrono::milliseconds FProgressDelay;
    std::chrono::steady_clock::time_point FStart;
    bool FReplace = false;
    bool FProgressShown = false;
};

} // namespace

// A move within one file system is one rename; anything else takes the full run.
TTransferOutcome TransferFile(const TTransfer &transfer) {
    if (transfer.Kind == TTransferKind::Move &&
        renameat2(AT_FDCWD, AnsiToFileName(transfer.Source).c_str(), AT_FDCWD,
                  AnsiToFileName(transfer.Target).c_str(), RENAME_NOREPLACE) == 0)
        return TTransferOutcome::Done;
    try {
        TTransferRun(transfer).Run();
        return TTransferOutcome::Done;
    } catch (const TStop &stop) {
        return stop.Outcome;
    }
}
