#include "shell/FileTransfer.h"

#include "forms/Presenter.h"
#include "rtl/SysUtils.h"
#include "rtl/Termination.h"
#include "rtl/Text.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Progress, cancel and a request to end the program are looked at once per chunk.
constexpr size_t ChunkSize = 4 << 20;

constexpr std::string_view PartialSuffix = ".partial";
constexpr size_t PartialTagSize = 6; // the XXXXXX that mkostemps fills in
// The tag of a link made under a partial name, which lives only until its rename.
constexpr std::string_view LinkTag = "symlnk";
static_assert(LinkTag.size() == PartialTagSize);
constexpr size_t PartialOverhead =
    2 + PartialTagSize + PartialSuffix.size(); // ".", "." and the tag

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

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class TFileDescriptor {
public:
    explicit TFileDescriptor(int handle) : FHandle(handle) {}
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    ~TFileDescriptor() {
        if (FHandle >= 0)
            close(FHandle);
    }
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

// What a file system answers for a call or flag it does not implement.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Gives the file from the name to unless that name exists: 0 or the error.
int RenameWithoutReplacing(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!Unsupported(errno))
        return errno;
    // FUSE file systems (NTFS, exFAT, FAT) and NFS refuse the flag. A second
    // name, which link() never gives over an existing file, then the first
    // name goes; a first name that cannot go takes the second with it.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0)
            return 0;
        const int error = errno;
        unlink(to.c_str());
        return error;
    }
    if (errno != EPERM && errno != EMLINK && !Unsupported(errno))
        return errno;
    // exFAT and FAT have no links either: look, then rename. A file that
    // another program makes under that name between the two calls is
    // replaced; the window is two system calls wide.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Gives the file from the name to, replacing a file there only when allowed.
int PutInPlace(const std::string &from, const std::string &to, bool replace) {
    if (!replace)
        return RenameWithoutReplacing(from, to);
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// "<folder>/.<name>.", the name cut at a character's start where the tag
// and the suffix would take the partial file's name over the limit.
std::string PartialPrefix(const std::string &target, size_t limit) {
    const std::string folder = FolderOf(target);
    std::string name = FileNameOf(target);
    const size_t room = limit - PartialOverhead;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return (folder == "/" ? "" : folder) + "/." + name + ".";
}

// The limit a partial name keeps to. Most file systems take names of 255
// bytes; the folder's own limit is asked for only once a name was refused
// (eCryptfs takes 143).
size_t NameLimit(const std::string &target, bool refused) {
    if (!refused)
        return NAME_MAX;
    const long limit = pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
    return limit > long(PartialOverhead) && limit < NAME_MAX ? size_t(limit) : NAME_MAX;
}

// The file a copy is written to, hidden beside its target and named after it
// (".Nome.mp3.<random>.partial"), so that one left by a crash tells what it
// was. It is locked while it is written, so that a later transfer to the same
// target can tell it from a live one, and it is removed unless it was put in
// place.
class TPartialFile {
public:
    explicit TPartialFile(const std::string &target) {
        for (const bool refused : {false, true}) {
            FPrefix = PartialPrefix(target, NameLimit(target, refused));
            const std::string pattern =
                FPrefix + std::string(PartialTagSize, 'X') + std::string(PartialSuffix);
            do {
                FName = pattern;
                FHandle = mkostemps(FName.data(), int(PartialSuffix.size()), O_CLOEXEC);
            } while (FHandle >= 0 && !Locked());
            if (FHandle >= 0 || errno != ENAMETOOLONG)
                return;
        }
    }
    TPartialFile(const TPartialFile &) = delete;
    TPartialFile &operator=(const TPartialFile &) = delete;
    ~TPartialFile() {
        if (FHandle < 0)
            return;
        if (!FPlaced)
            unlink(FName.c_str());
        close(FHandle);
    }
    // Below 0, with errno set, when the file could not be made.
    int Handle() const { return FHandle; }
    const std::string &Name() const { return FName; }
    // "<folder>/.<name>.", as the name begins.
    const std::string &Prefix() const { return FPrefix; }
    void Placed() { FPlaced = true; }
    // A failing close is a failed write. The lock goes with the handle.
    bool Close() {
        const int handle = FHandle;
        FHandle = -1;
        return close(handle) == 0;
    }

private:
    // Locked and still under its name: a cleanup that found it before the
    // lock removes it, and then another name is tried. Where the file system
    // has no locks it stays unlocked, and no cleanup can remove it.
    bool Locked() {
        struct stat named;
        const bool locked = flock(FHandle, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && (lstat(FName.c_str(), &named) == 0 || errno != ENOENT))
            return true;
        close(FHandle);
        return false;
    }

    std::string FPrefix;
    std::string FName;
    int FHandle = -1;
    bool FPlaced = false;
};

// A partial file that the transfer which wrote it can no longer lock was left
// by a killed or crashed run, and so was a link under a partial name (it
// lives only from its making to its rename). One that cannot be opened,
// locked or removed (another user's, or still being written) stays.
void RemoveIfStale(int folder, const char *name) {
    struct stat named, open;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISLNK(named.st_mode)) {
        unlinkat(folder, name, 0);
        return;
    }
    const TFileDescriptor file(
        openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Handle() >= 0 && flock(file.Handle(), LOCK_EX | LOCK_NB) == 0 &&
        fstat(file.Handle(), &open) == 0 && S_ISREG(open.st_mode) && SameFile(open, named))
        unlinkat(folder, name, 0);
}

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
        // Most moves go to a new name on the same file system: one rename,
        // which replaces nothing, before anything else is looked up. Where
        // that cannot be done, the target is resolved and the rename tried again.
        if (FKind == TTransferKind::Move && PutInPlace(FSource.Name, FTarget.Name, false) == 0)
            return;
        struct stat link;
        if (lstat(FSource.Name.c_str(), &link) != 0)
            Fail(FSource, errno);
        const bool movesLink = FKind == TTransferKind::Move && S_ISLNK(link.st_mode);
        // The file behind the name; a link that moves may point nowhere.
        struct stat source = link;
        if (S_ISLNK(link.st_mode)) {
            struct stat pointee;
            if (stat(FSource.Name.c_str(), &pointee) == 0)
                source = pointee;
            else if (!movesLink)
                Fail(FSource, errno);
        }
        if (!movesLink)
            RequireRegularFile(source);
        ResolveTarget(link, source);
        if (FKind == TTransferKind::Copy) {
            CopyFile();
            return;
        }
        const int error = PutInPlace(FSource.Name, FTarget.Name, FReplace);
        if (error == 0)
            return;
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
    const char *Verb() const { return FKind == TTransferKind::Copy ? "copiar" : "mover"; }

    [[noreturn]] void Fail(const std::string &text) {
        TBox box;
        box.Caption =
            FKind == TTransferKind::Copy ? "Erro ao copiar arquivo" : "Erro ao mover arquivo";
        box.Text = text;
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

    // SIGTERM, SIGINT or SIGHUP asked the program to end: the transfer stops as if cancelled.
    void RequireNoTermination() {
        if (TerminationSignal() != 0)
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

    // A target that is a folder receives the file under its own name; an
    // existing file, a symbolic link included (whatever it points to), is
    // replaced only when the user agrees; a missing folder is made only when
    // the user agrees.
    void ResolveTarget(const struct stat &sourceLink, const struct stat &source) {
        struct stat target;
        bool exists = lstat(FTarget.Name.c_str(), &target) == 0;
        if (exists && S_ISDIR(target.st_mode)) {
            FTarget = TPath(FTarget.Ansi + "/" + FileNameOf(FSource.Ansi));
            exists = lstat(FTarget.Name.c_str(), &target) == 0;
        }
        if (exists) {
            if (SameFile(source, target) || SameFile(sourceLink, target))
                Fail(FTarget, "O arquivo de origem e o de destino são o mesmo."_ansi);
            if (S_ISDIR(target.st_mode))
                Fail(FTarget, EISDIR);
            Ask("Confirmar substituição de arquivo"_ansi,
                Format("Esta pasta já contém um arquivo chamado '%s'.\n\n"
                       "Deseja substituir o arquivo existente\n%s\n\npor este?\n%s"_ansi.c_str(),
                       FileNameOf(FTarget.Ansi).c_str(), FTarget.Ansi.c_str(),
                       FSource.Ansi.c_str()));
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
            Format("A pasta '%s' não existe.\n\nDeseja criá-la?"_ansi.c_str(),
                   folder.Ansi.c_str()));
        for (size_t slash = folder.Name.find('/', 1);; slash = folder.Name.find('/', slash + 1)) {
            const std::string prefix = folder.Name.substr(0, slash);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                const std::string reason = TransferErrorReason(errno);
                Fail(Format("Não é possível criar a pasta %s: %s"_ansi.c_str(),
                            FileNameToAnsi(prefix).c_str(), reason.c_str()));
            }
            if (slash == std::string::npos)
                break;
        }
    }

    // A move across file systems removes its source only once the copy has
    // the target's name; a source that could not go then would have cost an
    // old target for nothing. So the kernel's rules for removing a file are
    // checked first: write access to the folder, the sticky bit's owners, and
    // the immutable and append-only attributes of the folder and the file.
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
    // crash could lose a file: before a move removes its source, and before
    // it replaces an existing target. A copy to a new name loses nothing, its
    // source stays, so it leaves the writing to the system, as cp does.
    void CopyData(int source, const struct stat &status) {
        TPartialFile partial(FTarget.Name);
        if (partial.Handle() < 0)
            Fail(FTarget, errno);
        RemoveStalePartials(partial.Prefix(), FileNameOf(partial.Name()));
        CopyContent(source, partial.Handle(), status.st_size);
        KeepMetadata(partial.Handle(), status);
        const bool durable = FKind == TTransferKind::Move || FReplace;
        if (durable && fsync(partial.Handle()) != 0)
            Fail(FTarget, errno);
        RequireNoTermination();
        // Still locked, so that no cleanup takes it before it has its name.
        if (const int error = PutInPlace(partial.Name(), FTarget.Name, FReplace))
            Fail(FTarget, error);
        partial.Placed();
        if (!partial.Close()) {
            const int error = errno;
            if (!FReplace)
                unlink(FTarget.Name.c_str());
            Fail(FTarget, error);
        }
    }

    // A link that moves to another file system is made anew there, with its
    // text. Over an old target it is made under a partial name first, so that
    // one rename replaces the old target.
    void MakeLinkAcross() {
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(FSource.Name.c_str(), text.data(), text.size());
        if (length < 0)
            Fail(FSource, errno);
        text.resize(size_t(length));
        if (!FReplace) {
            if (symlink(text.c_str(), FTarget.Name.c_str()) != 0)
                Fail(FTarget, errno);
            return;
        }
        std::string partial;
        for (const bool refused : {false, true}) {
            const std::string prefix =
                PartialPrefix(FTarget.Name, NameLimit(FTarget.Name, refused));
            RemoveStalePartials(prefix, {});
            partial = prefix + std::string(LinkTag) + std::string(PartialSuffix);
            if (symlink(text.c_str(), partial.c_str()) == 0)
                break;
            if (errno != ENAMETOOLONG || refused)
                Fail(FTarget, errno);
        }
        if (rename(partial.c_str(), FTarget.Name.c_str()) != 0) {
            const int error = errno;
            unlink(partial.c_str());
            Fail(FTarget, error);
        }
    }

    // Those of the target's partial files (their names begin with the
    // prefix) that a killed run left, but for this run's own.
    void RemoveStalePartials(const std::string &prefix, const std::string &own) {
        const std::string start = FileNameOf(prefix);
        const TPath folder(FolderOf(FTarget.Ansi));
        const std::unique_ptr<DIR, int (*)(DIR *)> entries(opendir(folder.Name.c_str()), closedir);
        if (!entries)
            Fail(folder, errno);
        for (;;) {
            errno = 0;
            const dirent *entry = readdir(entries.get());
            if (!entry) {
                if (errno != 0)
                    Fail(folder, errno);
                return;
            }
            const std::string_view name = entry->d_name;
            if (name.size() == start.size() + PartialTagSize + PartialSuffix.size() &&
                name.starts_with(start) && name.ends_with(PartialSuffix) && name != own)
                RemoveIfStale(dirfd(entries.get()), entry->d_name);
        }
    }

    // The access time is set to now, not left out: bindfs drops both times when one is left out.
    void KeepMetadata(int target, const struct stat &source) {
        const struct timespec times[2] = {{0, UTIME_NOW}, source.st_mtim};
        if ((fchmod(target, source.st_mode & 0777) != 0 && !MetadataUnsupported(errno)) ||
            (futimens(target, times) != 0 && !MetadataUnsupported(errno)))
            Fail(FTarget, errno);
    }

    void CopyContent(int source, int target, off_t total) {
        FStart = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> buffer; // only when the kernel cannot copy by itself
        off_t done = 0;
        for (;;) {
            RequireNoTermination();
            ssize_t copied;
            if (!buffer) {
                copied = copy_file_range(source, nullptr, target, nullptr, ChunkSize, 0);
                if (copied < 0 && done == 0 && (errno == EXDEV || Unsupported(errno))) {
                    buffer = std::make_unique<char[]>(ChunkSize);
                    continue;
                }
            } else {
                copied = ReadAndWrite(source, target, buffer.get());
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0)
                Fail(FTarget, WriteError(target, errno));
            if (copied == 0)
                return;
            done += copied;
            ReportProgress(done, total);
        }
    }

    // A write refused where the disk has no room left is a full disk, whatever
    // the driver calls it (fusefat says EPERM).
    static int WriteError(int target, int error) {
        struct statvfs room;
        if (error != ENOSPC && fstatvfs(target, &room) == 0 &&
            room.f_bavail * room.f_frsize < ChunkSize)
            return ENOSPC;
        return error;
    }

    // -1 with errno for a failed write or an interrupted read.
    ssize_t ReadAndWrite(int source, int target, char *buffer) {
        const ssize_t read = ::read(source, buffer, ChunkSize);
        if (read < 0 && errno != EINTR)
            Fail(FSource, errno);
        for (ssize_t written = 0; written < read;) {
            const ssize_t chunk =
                write(target, buffer + written, static_cast<size_t>(read - written));
            if (chunk < 0 && errno != EINTR)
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

    // The copy is on the disk, its name too, before the source goes. Where
    // that fails the copy goes again, unless it replaced an old target.
    void RemoveSource() {
        const TPath folder(FolderOf(FTarget.Ansi));
        const TFileDescriptor handle(open(folder.Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (handle.Handle() < 0 || fsync(handle.Handle()) != 0)
            FailAfterCopy(folder, errno);
        if (unlink(FSource.Name.c_str()) != 0)
            FailAfterCopy(FSource, errno);
    }
    [[noreturn]] void FailAfterCopy(const TPath &path, int error) {
        if (!FReplace)
            unlink(FTarget.Name.c_str());
        Fail(path, error);
    }

    TTransferKind FKind;
    TPath FSource;
    TPath FTarget;
    TPresenter &FPresenter;
    std::chrono::milliseconds FProgressDelay;
    std::chrono::steady_clock::time_point FStart;
    bool FReplace = false;
    bool FProgressShown = false;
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
    case EAGAIN: return "O recurso está temporariamente indisponível."_ansi;
    case EINTR: return "A operação foi interrompida."_ansi;
    default:
        return Format("Erro do sistema número %d (%s)."_ansi.c_str(), error,
                      FileNameToAnsi(std::strerror(error)).c_str());
    }
}
