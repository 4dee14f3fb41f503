#pragma once
// System calls as the engine needs them on every disk: the answers of FUSE
// and network file systems that refuse a flag or lose a reply included.
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

std::string FolderOf(const std::string &path);
std::string FileNameOf(const std::string &path);
bool IsAscii(const std::string &name);

inline bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same size and change time: what stays of a file untouched where its
// inode number tells nothing (sshfs numbers each lookup of a name anew).
inline bool SameState(const struct stat &a, const struct stat &b) {
    return a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// One file, untouched between the two looks.
inline bool SameObject(const struct stat &a, const struct stat &b) {
    return SameFile(a, b) && SameState(a, b);
}

// Whether the name still holds the object recorded when it was looked at or
// opened, of the same size; HoldsUnchanged: with the same change time too. A
// name is removed only while it holds what was meant. A FUSE driver may give
// a file just linked into place its new change time only later.
bool Holds(const std::string &name, const struct stat &recorded);
bool HoldsUnchanged(const std::string &name, const struct stat &recorded);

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
inline bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Removes a name: 0 once it is gone, also where the answer was lost and the
// retry (NFS) says ENOENT; otherwise the error.
int RemoveName(const std::string &name);

// Gives the file from the name to unless that name exists: 0 or the error.
int RenameWithoutReplacing(const std::string &from, const std::string &to);

// Gives the file from the name to, replacing a file there only when allowed.
int PutInPlace(const std::string &from, const std::string &to, bool replace);

// Puts the folder's entries on the disk, the entry's name among them: 0 or the error.
int SyncFolder(const std::string &folder, const std::string &entry);

// FUSE and network disks may report a failed write only once the data goes
// out, at flush, fsync or close.
bool ReportsWriteErrorsLate(int handle);
