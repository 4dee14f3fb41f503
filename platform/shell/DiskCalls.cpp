#include "shell/DiskCalls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

bool IsAscii(const std::string &name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
}

bool Holds(const std::string &name, const struct stat &recorded) {
    struct stat now;
    return lstat(name.c_str(), &now) == 0 && SameFile(now, recorded) &&
           now.st_size == recorded.st_size;
}

bool HoldsUnchanged(const std::string &name, const struct stat &recorded) {
    struct stat now;
    return lstat(name.c_str(), &now) == 0 && SameObject(now, recorded);
}

int RemoveName(const std::string &name) {
    if (unlink(name.c_str()) == 0)
        return 0;
    const int error = errno;
    struct stat status;
    return lstat(name.c_str(), &status) != 0 && errno == ENOENT ? 0 : error;
}

int RenameWithoutReplacing(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!Unsupported(errno))
        return errno;
    // FUSE file systems (NTFS, exFAT, FAT, sshfs) and NFS refuse the flag. A
    // second name, which link() never gives over an existing file, then the
    // first name goes; a first name that cannot go takes the second with it.
    if (link(from.c_str(), to.c_str()) == 0) {
        const int error = RemoveName(from);
        if (error != 0)
            unlink(to.c_str());
        return error;
    }
    if (errno != EPERM && errno != EMLINK && !Unsupported(errno))
        return errno;
    // exFAT and FAT have no links either: look, then rename. A file that
    // another program makes under that name between the two calls is
    // replaced; the window is two system calls wide.
    if (IsAscii(FileNameOf(to))) {
        struct stat existing;
        if (lstat(to.c_str(), &existing) == 0)
            return EEXIST;
        if (errno != ENOENT)
            return errno;
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    // fusefat removes the source of a rename to a name outside ASCII, which
    // it cannot hold, and then refuses the name: the name is made first, and
    // the rename replaces that empty file.
    const int made = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return errno;
    close(made);
    if (rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    unlink(to.c_str());
    return error;
}

int PutInPlace(const std::string &from, const std::string &to, bool replace) {
    if (!replace)
        return RenameWithoutReplacing(from, to);
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A folder that this user may write to but not read (a drop folder) cannot be
// opened: then its whole file system is synced, through the entry.
int SyncFolder(const std::string &folder, const std::string &entry) {
    const TFileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Handle() >= 0)
        return fsync(handle.Handle()) == 0 ? 0 : errno;
    if (errno != EACCES)
        return errno;
    const TFileDescriptor file(open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.Handle() >= 0 && syncfs(file.Handle()) == 0 ? 0 : errno;
}

bool ReportsWriteErrorsLate(int handle) {
    struct statfs disk;
    if (fstatfs(handle, &disk) != 0)
        return true;
    switch (disk.f_type) {
    case FUSE_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC: return true;
    default: return false;
    }
}
