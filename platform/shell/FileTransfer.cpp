#include "shell/FileTransfer.h"

#include "forms/Presenter.h"
#include "rtl/SysUtils.h"
#include "rtl/Termination.h"
#include "rtl/Text.h"
#include "shell/DiskCalls.h"
#include "shell/EngineFiles.h"
#include "shell/FileDetails.h"
#include "shell/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Progress, cancel and a request to end the program are looked at once per chunk.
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

// A write past the file size limit (ulimit -f) then fails with EFBIG, which
// the box tells, instead of ending the program with SIGXFSZ.
class TFileSizeSignalIgnored {
public:
    TFileSizeSignalIgnored() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &FPrevious);
    }
    TFileSizeSignalIgnored(const TFileSizeSignalIgnored &) = delete;
    TFileSizeSignalIgnored &operator=(const TFileSizeSignalIgnored &) = delete;
    ~TFileSizeSignalIgnored() { sigaction(SIGXFSZ, &FPrevious, nullptr); }

private:
    struct sigaction FPrevious = {};
};

// CAP_FOWNER, root's right to remove anyone's file from a sticky folder.
bool MayRemoveOthersFiles() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capget, &header, data) == 0 &&
           (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

bool HasAttribute(const struct statx &status, __u64 attributes) {
    return (status.stx_attributes & status.stx_attributes_mask & attributes) != 0;
}

// Mode and time that the disk cannot hold (FAT has no modes) do not fail a copy.
bool MetadataUnsupported(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

class TTransferRun {
public:
    explicit TTransferRun(const TTransfer &transfer)
        : FKind(transfer.Kind), FSource(std::string(transfer.Source)),
          FTarget(std::string(transfer.Target)), FPresenter(transfer.Presenter),
          FProgressDelay(transfer.ProgressDelay) {}
    ~TTransferRun() {
        if (FProgressShown)
            FPresenter.HideProgress();
    }

    // A move within one file system is one rename of whatever the source's
    // name holds: a symbolic link moves itself, as with mv and the Windows
    // shell. A move across two copies the file, or makes the link anew, and
    // then removes the source. A copy takes the file a link points to.
    void Run() {
        RequireNoTermination();
        if (FSource.Ansi.empty())
            Fail(Format("Não é possível %s: nenhum arquivo de origem foi indicado."_ansi.c_str(),
                        Verb()));
        if (FTarget.Ansi.empty())
            Fail(Format("Não é possível %s: nenhum destino foi indicado."_ansi.c_str(), Verb()));
        // What the text rule left of a character that Windows-1252 cannot hold, or a wildcard.
        if (FTarget.Ansi.find_first_of("?*") != std::string::npos)
            Fail(FTarget,
                 "O caminho contém ? ou *, que não podem fazer parte de um nome de arquivo ou "
                 "de pasta (um ? fica no lugar de cada caractere que o programa não consegue "
                 "representar)."_ansi);
        // Before anything else: an old target that a killed move kept aside
        // takes its name again, so that it is asked about.
        RemoveStaleEngineFiles(FolderOf(FTarget.Name));
        // Most moves go to a new name on the same file system: one rename,
        // which replaces nothing, before anything else is looked up. Where
        // that cannot be done, the target is resolved and the rename tried again.
        if (FKind == TTransferKind::Move && PutInPlace(FSource.Name, FTarget.Name, false) == 0)
            return;
        if (lstat(FSource.Name.c_str(), &FSourceEntry) != 0)
            Fail(FSource, errno);
        const bool movesLink = MovesLink();
        // The file behind the name; a link that moves may point nowhere.
        struct stat source = FSourceEntry;
        if (S_ISLNK(FSourceEntry.st_mode)) {
            struct stat pointee;
            if (stat(FSource.Name.c_str(), &pointee) == 0)
                source = pointee;
            else if (!movesLink)
                Fail(FSource, errno);
        }
        if (!movesLink)
            RequireRegularFile(source);
        if (ResolveTarget(source) == TTarget::SecondName) {
            if (!HoldsUnchanged(FSource.Name, FSourceEntry) ||
                !HoldsUnchanged(FTarget.Name, FSourceEntry))
                Fail(FSource, ChangedMeanwhile());
            if (const int error = RemoveName(FSource.Name))
                Fail(FSource, error);
            return;
        }
        if (FKind == TTransferKind::Copy) {
            CopyFile();
            return;
        }
        RequireAskedTarget();
        const int error = NameError(FTarget.Name, PutInPlace(FSource.Name, FTarget.Name, FReplace));
        if (error == 0) {
            if (FReplace)
                RequireSourceGone();
            return;
        }
        if (error == EILSEQ)
            Fail(FTarget, error);
        if (error != EXDEV)
            Fail(FSource, error);
        RequireRemovableSource();
        if (movesLink)
            MakeLinkAcross();
        else
            CopyFile();
        RemoveSource();
    }

private:
    enum class TTarget { Free, Replaced, SecondName };

    // A move takes a symbolic link itself; a copy takes the file it points to.
    bool MovesLink() const { return FKind == TTransferKind::Move && S_ISLNK(FSourceEntry.st_mode); }

    const char *Verb() const { return FKind == TTransferKind::Copy ? "copiar" : "mover"; }

    // An old target kept aside takes its name again before the box tells the
    // failure; where it cannot, the box says where it is.
    [[noreturn]] void Fail(const std::string &text) {
        FOldTarget.PutBack();
        TBox box;
        box.Caption =
            FKind == TTransferKind::Copy ? "Erro ao copiar arquivo" : "Erro ao mover arquivo";
        box.Text = text;
        if (!FOldTarget.LeftAt().empty())
            box.Text += Format("\n\nO arquivo que estava no destino não pôde voltar ao seu nome e "
                               "está guardado em %s."_ansi.c_str(),
                               FileNameToAnsi(FOldTarget.LeftAt()).c_str());
        box.Icon = TBoxIcon::Stop;
        box.Buttons = {"OK"};
        FPresenter.ShowBox(box);
        throw TStop{TTransferOutcome::Failed};
    }
    [[noreturn]] void Fail(const TPath &path, int error) { Fail(path, TransferErrorReason(error)); }
    [[noreturn]] void Fail(const TPath &path, const std::string &reason) {
        Fail(Format("Não é possível %s %s: %s"_ansi.c_str(), Verb(), path.Ansi.c_str(),
                    reason.c_str()));
    }

    // A signal or the closed window asked the program to end: the transfer stops as if cancelled.
    void RequireNoTermination() {
        if (TerminationRequested())
            throw TStop{TTransferOutcome::Aborted};
    }

    void Ask(const std::string &caption, const std::string &text) {
        TBox box;
        box.Caption = caption;
        box.Text = text;
        box.Icon = TBoxIcon::Question;
        box.Buttons = {"Sim", "Não"_ansi};
        box.DefaultButton = 0;
        box.EscapeButton = 1;
        if (FPresenter.ShowBox(box) != 0)
            throw TStop{TTransferOutcome::Aborted};
        RequireNoTermination();
    }

    void RequireRegularFile(const struct stat &source) {
        if (!S_ISREG(source.st_mode))
            Fail(FSource, "Não é um arquivo comum."_ansi);
    }

    [[noreturn]] void FailAsSameFile() {
        Fail(FTarget, "O arquivo de origem e o de destino são o mesmo."_ansi);
    }

    static std::string ChangedMeanwhile() {
        return "O arquivo mudou ou foi substituído durante a operação."_ansi;
    }

    // fusefat refuses a name outside ASCII with EPERM, as if access were denied.
    static int NameError(const std::string &name, int error) {
        return error == EPERM && RefusesName(name) ? EILSEQ : error;
    }

    // A target that is a folder receives the file under its own name; an
    // existing file, a symbolic link included (whatever it points to), is
    // replaced only when the user agrees; a missing folder is made only when
    // the user agrees. A move whose target is another name of the source's
    // file (a move killed between link() and unlink()) has only the source's
    // name left to remove.
    TTarget ResolveTarget(const struct stat &source) {
        struct stat target;
        bool exists = lstat(FTarget.Name.c_str(), &target) == 0;
        if (exists && S_ISDIR(target.st_mode)) {
            FTarget = TPath(FTarget.Ansi + "/" + FileNameOf(FSource.Ansi));
            RemoveStaleEngineFiles(FolderOf(FTarget.Name));
            exists = lstat(FTarget.Name.c_str(), &target) == 0;
        }
        if (!exists) {
            if (errno != ENOENT)
                Fail(FTarget, errno);
            RequireFolder(TPath(FolderOf(FTarget.Ansi)));
            return TTarget::Free;
        }
        // Device and inode numbers prove neither one entry (bindfs, sshfs) nor two.
        bool oneEntry;
        if (const int error = OneEntry(FSource.Name, FTarget.Name, oneEntry))
            Fail(TPath(FolderOf(FTarget.Ansi)), error);
        if (oneEntry)
            FailAsSameFile();
        const bool oneFile = SameFile(source, target) || SameFile(FSourceEntry, target);
        if (oneFile) {
            if (FKind == TTransferKind::Copy || S_ISLNK(FSourceEntry.st_mode))
                FailAsSameFile();
            return TTarget::SecondName;
        }
        if (S_ISDIR(target.st_mode))
            Fail(FTarget, EISDIR);
        Ask("Confirmar substituição de arquivo"_ansi,
            Format("Esta pasta já contém um arquivo chamado '%s'.\n\n"
                   "Deseja substituir o arquivo existente\n%s%s\n\npor este?\n%s%s"_ansi.c_str(),
                   FileNameOf(FTarget.Ansi).c_str(), FTarget.Ansi.c_str(),
                   FileDetails(target).c_str(), FSource.Ansi.c_str(),
                   FileDetails(MovesLink() ? FSourceEntry : source).c_str()));
        FReplace = true;
        FAsked = target;
        return TTarget::Replaced;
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
            Format("A pasta '%s' não existe.\n\nDeseja criá-la?"_ansi.c_str(),
                   folder.Ansi.c_str()));
        for (size_t slash = folder.Name.find('/', 1);; slash = folder.Name.find('/', slash + 1)) {
            const std::string prefix = folder.Name.substr(0, slash);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                const std::string reason = TransferErrorReason(NameError(prefix, errno));
                Fail(Format("Não é possível criar a pasta %s: %s"_ansi.c_str(),
                            FileNameToAnsi(prefix).c_str(), reason.c_str()));
            }
            if (slash == std::string::npos)
                break;
        }
    }

    // A rename between two names of one file does nothing and answers 0.
    // sshfs numbers each name apart, so that is only seen afterwards: the
    // source's name, still holding a file as first found there, then goes
    // once the target, another entry, holds the same data. Its inode number
    // tells nothing now: the kernel took it as moved and looks it up anew.
    void RequireSourceGone() {
        struct stat status;
        if (lstat(FSource.Name.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return;
            Fail(FSource, errno);
        }
        if (!SameState(status, FSourceEntry))
            Fail(FSource, ChangedMeanwhile());
        if (!SameContent(FSource.Name, FTarget.Name))
            Fail(FSource, "O sistema informou que o arquivo foi movido, mas ele continua na "
                          "origem."_ansi);
        if (const int error = RemoveName(FSource.Name))
            Fail(FSource, error);
    }

    // A move across file systems removes its source only once the copy has
    // the target's name. So the kernel's rules for removing a file are
    // checked first: write access to the folder, the sticky bit's owners, and
    // the immutable and append-only attributes of the folder and the file. A
    // network disk's server may still refuse; then the move is undone.
    void RequireRemovableSource() {
        const std::string folder = FolderOf(FSource.Name);
        struct statx folderStatus, sourceStatus;
        if (statx(AT_FDCWD, folder.c_str(), 0, STATX_MODE | STATX_UID, &folderStatus) != 0 ||
            statx(AT_FDCWD, FSource.Name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID, &sourceStatus) !=
                0 ||
            faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            Fail(FSource, errno);
        const uid_t user = geteuid();
        const bool othersInStickyFolder = (folderStatus.stx_mode & S_ISVTX) &&
                                          sourceStatus.stx_uid != user &&
                                          folderStatus.stx_uid != user && !MayRemoveOthersFiles();
        const __u64 fixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
        if (othersInStickyFolder || HasAttribute(folderStatus, fixed) ||
            HasAttribute(sourceStatus, fixed))
            Fail(FSource, EPERM);
    }

    void CopyFile() {
        const TFileDescriptor handle(open(FSource.Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat status;
        if (handle.Handle() < 0 || fstat(handle.Handle(), &status) != 0)
            Fail(FSource, errno);
        RequireRegularFile(status);
        CopyData(handle.Handle(), status);
    }

    // The data goes to a partial file beside the target, which takes the
    // target's name only once it is complete. It is on the disk first where a
    // crash could lose a file (before a move removes its source, and before
    // it replaces an existing target) and where the disk tells of a failed
    // write only then. A local copy to a new name loses nothing, its source
    // stays, so it leaves the writing to the system, as cp does.
    void CopyData(int source, const struct stat &status) {
        TPartialFile partial(FTarget.Name);
        if (partial.Handle() < 0)
            Fail(FTarget, NameError(FTarget.Name, errno));
        CopyContent(source, partial.Handle(), status.st_size);
        KeepMetadata(partial.Handle(), status);
        if (FKind == TTransferKind::Move || FReplace) {
            if (fsync(partial.Handle()) != 0)
                Fail(FTarget, WriteError(errno));
        } else if (ReportsWriteErrorsLate(partial.Handle())) {
            // Closing a second descriptor sends the data out (FUSE's flush,
            // NFS's close) and tells how its writes went; the first keeps the lock.
            const int second = dup(partial.Handle());
            if (second < 0 || close(second) != 0)
                Fail(FTarget, WriteError(errno));
        }
        RequireNoTermination();
        RequireAskedTarget();
        KeepOldTarget();
        // Still locked, so that no cleanup takes it before it has its name.
        if (const int error = PutInPlace(partial.Name(), FTarget.Name, FReplace))
            Fail(FTarget, error);
        partial.Placed();
        FOldTarget.Replaced();
        RecordCopy();
        if (!partial.Close()) {
            const int error = WriteError(errno);
            if (FKind == TTransferKind::Move)
                UndoMove(FTarget, error);
            if (!FReplace && Holds(FTarget.Name, FCopy))
                unlink(FTarget.Name.c_str());
            Fail(FTarget, error);
        }
    }

    // The user agreed to replace the file that the target's name held when
    // asked; another file that took the name since is not replaced.
    void RequireAskedTarget() {
        if (FReplace && !Holds(FTarget.Name, FAsked))
            Fail(FTarget, ChangedMeanwhile());
    }

    // A move across file systems keeps the old target it replaces until the
    // source is gone.
    void KeepOldTarget() {
        if (FKind != TTransferKind::Move || !FReplace)
            return;
        if (const int error = FOldTarget.Keep(FTarget.Name))
            Fail(FTarget, error);
    }

    // A link that moves to another file system is made anew there, with its
    // text. Over an old target it is made under a name of the engine's first,
    // so that one rename replaces the old target.
    void MakeLinkAcross() {
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(FSource.Name.c_str(), text.data(), text.size());
        if (length < 0)
            Fail(FSource, errno);
        text.resize(size_t(length));
        if (!FReplace) {
            if (symlink(text.c_str(), FTarget.Name.c_str()) != 0)
                Fail(FTarget, errno);
            RecordCopy();
            return;
        }
        const std::string made = MakeLinkBeside(FTarget.Name, text);
        if (made.empty())
            Fail(FTarget, errno);
        try {
            RequireAskedTarget();
            KeepOldTarget();
            if (rename(made.c_str(), FTarget.Name.c_str()) != 0)
                Fail(FTarget, errno);
        } catch (const TStop &) {
            unlink(made.c_str());
            throw;
        }
        FOldTarget.Replaced();
        RecordCopy();
    }

    // What the target's name holds once the new file has it, so that the
    // source goes, or the copy on undo, only while it still does. Looked up
    // by that name: sshfs gives each name of a file its own inode number.
    void RecordCopy() {
        if (lstat(FTarget.Name.c_str(), &FCopy) != 0)
            FCopy = {};
    }

    // The access time is set to now, not left out: bindfs drops both times when one is left out.
    void KeepMetadata(int target, const struct stat &source) {
        const struct timespec times[2] = {{0, UTIME_NOW}, source.st_mtim};
        if ((fchmod(target, source.st_mode & 0777) != 0 && !MetadataUnsupported(errno)) ||
            (futimens(target, times) != 0 && !MetadataUnsupported(errno)))
            Fail(FTarget, errno);
    }

    // Every byte the source had when it was opened, no more and no fewer.
    void CopyContent(int source, int target, off_t total) {
        const TFileSizeSignalIgnored fileSizeSignalIgnored;
        FStart = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> buffer; // only when the kernel cannot copy by itself
        off_t done = 0;
        for (;;) {
            RequireNoTermination();
            ssize_t copied;
            if (!buffer) {
                copied = copy_file_range(source, nullptr, target, nullptr, ChunkSize, 0);
                // Some special and network files end early for copy_file_range.
                const bool cannot =
                    copied < 0 && done == 0 && (errno == EXDEV || Unsupported(errno));
                if (cannot || (copied == 0 && done < total)) {
                    buffer = std::make_unique_for_overwrite<char[]>(ChunkSize);
                    continue;
                }
            } else {
                copied = ReadAndWrite(source, target, buffer.get());
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0)
                Fail(FTarget, WriteError(errno, total - done));
            if (copied == 0)
                break;
            done += copied;
            ReportProgress(done, total);
        }
        if (done != total)
            Fail(FSource, Format("Foram copiados %lld de %lld bytes: o arquivo mudou durante a "
                                 "cópia ou não pôde ser lido até o fim."_ansi.c_str(),
                                 static_cast<long long>(done), static_cast<long long>(total)));
    }

    // fusefat answers a write to a full disk with EPERM, sshfs a write to a
    // full share with EIO: the disk is full where it has less room than what
    // was left to write. fusefat says EPERM for nothing else, so there a disk
    // with less than a chunk left is full also where the write failed later.
    int WriteError(int error, off_t left = 0) const {
        if (error != EPERM && error != EIO)
            return error;
        const unsigned long long needed = error == EPERM ? std::max<off_t>(left, ChunkSize)
                                                         : static_cast<unsigned long long>(left);
        struct statvfs room;
        if (statvfs(FolderOf(FTarget.Name).c_str(), &room) == 0 &&
            room.f_bavail * room.f_frsize < needed)
            return ENOSPC;
        return error;
    }

    // -1 with errno for a failed write or an interrupted read. A write that
    // takes nothing finds no room, as cp takes it.
    ssize_t ReadAndWrite(int source, int target, char *buffer) {
        const ssize_t read = ::read(source, buffer, ChunkSize);
        if (read < 0 && errno != EINTR)
            Fail(FSource, errno);
        for (ssize_t written = 0; written < read;) {
            const ssize_t chunk =
                write(target, buffer + written, static_cast<size_t>(read - written));
            if (chunk == 0)
                errno = ENOSPC;
            if (chunk == 0 || (chunk < 0 && errno != EINTR))
                return -1;
            written += chunk > 0 ? chunk : 0;
        }
        return read;
    }

    void ReportProgress(off_t done, off_t total) {
        if (!FProgressShown) {
            if (std::chrono::steady_clock::now() - FStart < FProgressDelay)
                return;
            FPresenter.ShowProgress(FKind == TTransferKind::Copy ? "Copiando..." : "Movendo...",
                                    FSource.Ansi, FTarget.Ansi);
            FProgressShown = true;
        }
        if (!FPresenter.UpdateProgress(done, total))
            throw TStop{TTransferOutcome::Aborted};
    }

    // The copy is on the disk, its name too, before the source goes. The
    // source's name goes only while it holds the file that was copied and
    // the target's the copy. A source that went though the answer said
    // otherwise has been moved.
    void RemoveSource() {
        const TPath folder(FolderOf(FTarget.Ansi));
        if (const int error = SyncFolder(folder.Name, FTarget.Name))
            UndoMove(folder, error);
        if (HoldsUnchanged(FSource.Name, FSourceEntry)) {
            if (!Holds(FTarget.Name, FCopy))
                UndoMove(FTarget, ChangedMeanwhile());
            if (const int error = RemoveName(FSource.Name))
                UndoMove(FSource, error);
        } else if (struct stat now; lstat(FSource.Name.c_str(), &now) == 0 || errno != ENOENT) {
            UndoMove(FSource, ChangedMeanwhile());
        }
        FOldTarget.Drop();
    }

    // The source is still there: unless it changed meanwhile, the copy goes
    // (while the target's name holds it) and an old target is put back. A
    // changed source keeps the copy, which may then be the only whole one.
    [[noreturn]] void UndoMove(const TPath &path, int error) {
        UndoMove(path, TransferErrorReason(error));
    }
    [[noreturn]] void UndoMove(const TPath &path, const std::string &reason) {
        if (!HoldsUnchanged(FSource.Name, FSourceEntry))
            FOldTarget.Drop();
        else if (FReplace)
            FOldTarget.PutBack();
        else if (Holds(FTarget.Name, FCopy))
            unlink(FTarget.Name.c_str());
        Fail(path, reason);
    }

    TTransferKind FKind;
    TPath FSource;
    TPath FTarget;
    TPresenter &FPresenter;
    std::chrono::milliseconds FProgressDelay;
    std::chrono::steady_clock::time_point FStart;
    struct stat FSourceEntry = {}; // the source's name as first found, a link not followed
    struct stat FAsked = {}; // the target's name when the user agreed to replace it
    struct stat FCopy = {}; // the target's name once the new file has it
    bool FReplace = false;
    bool FProgressShown = false;
    TOldTarget FOldTarget;
};

} // namespace

TTransferOutcome TransferFile(const TTransfer &transfer) {
    try {
        TTransferRun(transfer).Run();
        return TTransferOutcome::Done;
    } catch (const TStop &stop) {
        return stop.Outcome;
    }
}

std::string TransferErrorReason(int error) {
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
    case EEXIST: return "Já existe um arquivo com esse nome."_ansi;
    case ELOOP: return "O caminho passa por links simbólicos demais."_ansi;
    case EINVAL: return "O disco não aceita esse nome de arquivo ou essa operação."_ansi;
    case EILSEQ: return "O disco não aceita esse nome de arquivo."_ansi;
    case EXDEV:
        return "O sistema não pode mover o arquivo para uma unidade de disco diferente."_ansi;
    case EIO: return "Erro de leitura ou de gravação no disco."_ansi;
    case EBUSY: return "O arquivo ou a pasta está em uso."_ansi;
    case ETXTBSY: return "O arquivo está em uso por um programa em execução."_ansi;
    case EMLINK: return "O arquivo ou a pasta tem vínculos demais."_ansi;
    case ENOTEMPTY: return "A pasta não está vazia."_ansi;
    case ENOSYS:
    case EOPNOTSUPP: return "O disco não permite essa operação."_ansi;
    case EMFILE:
    case ENFILE: return "Há arquivos abertos demais."_ansi;
    case ENOMEM: return "Não há memória suficiente para concluir a operação."_ansi;
    case ENOTCONN:
    case ENODEV:
    case ENXIO: return "O disco não está mais disponível."_ansi;
    case ESTALE: return "O arquivo não existe mais no servidor."_ansi;
    case ETIMEDOUT: return "O disco não respondeu a tempo."_ansi;
    case ECONNABORTED: return "A conexão com o servidor foi interrompida."_ansi;
    case ECONNRESET: return "A conexão foi encerrada pelo servidor."_ansi;
    case EHOSTUNREACH: return "Não é possível alcançar o servidor."_ansi;
    case ENETUNREACH: return "Não é possível alcançar a rede."_ansi;
    case EREMOTEIO: return "Erro de leitura ou de gravação no servidor."_ansi;
    case EAGAIN: return "O recurso está temporariamente indisponível."_ansi;
    case EINTR: return "A operação foi interrompida."_ansi;
    default:
        return Format("Erro do sistema número %d (%s)."_ansi.c_str(), error,
                      FileNameToAnsi(std::strerror(error)).c_str());
    }
}
