#include "shell/EngineFiles.h"

#include "shell/DiskCalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <vector>

namespace {
constexpr std::string_view PartialSuffix = ".partial"; // a copy being written
constexpr std::string_view LinkSuffix = ".link.partial"; // a link made anew, until its rename
constexpr std::string_view KeptSuffix = ".old.partial"; // an old target, until the source is gone
constexpr size_t TagSize = 6;
constexpr std::string_view TagLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t LongestOverhead = 2 + TagSize + LinkSuffix.size(); // ".", "." and the rest

bool IsTag(std::string_view text) {
    return text.size() == TagSize && std::all_of(text.begin(), text.end(), [](char c) {
               return TagLetters.find(c) != std::string_view::npos;
           });
}

std::string RandomTag() {
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> letter(0, TagLetters.size() - 1);
    std::string tag(TagSize, ' ');
    for (char &c : tag)
        c = TagLetters[letter(generator)];
    return tag;
}

// "<folder>/.<name>.", the name cut at a character's start where the tag
// and the suffix would take the name over the limit.
std::string Prefix(const std::string &target, size_t limit, std::string_view suffix) {
    const std::string folder = FolderOf(target);
    std::string name = FileNameOf(target);
    const size_t room = limit - (2 + TagSize + suffix.size());
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return (folder == "/" ? "" : folder) + "/." + name + ".";
}

// Most file systems take names of 255 bytes; the folder's own limit is asked
// for only once a name was refused (eCryptfs takes 143).
size_t NameLimit(const std::string &target, bool refused) {
    if (!refused)
        return NAME_MAX;
    const long limit = pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
    return limit > long(LongestOverhead) && limit < NAME_MAX ? size_t(limit) : NAME_MAX;
}

// Makes an entry beside the target by make (0 or the error): another tag
// where the name is taken, a shorter name where the disk refuses the length.
// The name made, or empty with errno set.
std::string MakeBeside(const std::string &target, std::string_view suffix,
                       const std::function<int(const std::string &)> &make) {
    for (const bool refused : {false, true}) {
        const std::string prefix = Prefix(target, NameLimit(target, refused), suffix);
        int error;
        do {
            const std::string name = prefix + RandomTag() + std::string(suffix);
            error = make(name);
            if (error == 0)
                return name;
        } while (error == EEXIST);
        errno = error;
        if (error != ENAMETOOLONG)
            break;
    }
    return {};
}

enum class TEngineFile { Copy, Link, Kept };

// What an entry is to the engine by its name: one of its files, and the name
// of the target it was made for (cut, where that name was long).
struct TEngineName {
    TEngineFile Kind;
    std::string Target;
};
std::optional<TEngineName> EngineName(std::string_view name) {
    for (const auto &[kind, suffix] :
         {std::pair(TEngineFile::Link, LinkSuffix), std::pair(TEngineFile::Kept, KeptSuffix),
          std::pair(TEngineFile::Copy, PartialSuffix)}) {
        if (!name.starts_with('.') || !name.ends_with(suffix) ||
            name.size() < 3 + TagSize + suffix.size())
            continue;
        const std::string_view rest = name.substr(0, name.size() - suffix.size());
        if (IsTag(rest.substr(rest.size() - TagSize)) && rest[rest.size() - TagSize - 1] == '.')
            return TEngineName{kind, std::string(rest.substr(1, rest.size() - TagSize - 2))};
    }
    return std::nullopt;
}

// A name that another file took since it was looked at is not removed.
void RemoveIfStillHolds(const std::string &name, const struct stat &object) {
    if (HoldsUnchanged(name, object))
        unlink(name.c_str());
}

// A regular file or FIFO under that name, opened and locked: the handle, or
// -1 where a transfer holds it (or it cannot be opened or locked: another
// user's) or the name took another file meanwhile.
int LockStale(const std::string &name, const struct stat &named) {
    const int handle = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (handle >= 0 && flock(handle, LOCK_EX | LOCK_NB) == 0 && fstat(handle, &opened) == 0 &&
        SameObject(opened, named))
        return handle;
    if (handle >= 0)
        close(handle);
    return -1;
}

// A partial file that no transfer holds locked, or a link under the link name
// (it lives only from its making to its rename), goes. A kept old file no
// transfer holds takes its target's name again where that is free, and goes
// where the target's name holds a file; a link or a FIFO there (the old
// target was one) is treated alike, a link with no lock to tell. Where the
// name may have been cut to the limit, the target is not known, and it
// stays; so it does where a folder took the target's name.
void SweepEntry(const std::string &folder, std::string_view name, size_t nameLimit) {
    const std::optional<TEngineName> engine = EngineName(name);
    if (!engine)
        return;
    const std::string path = folder + "/" + std::string(name);
    struct stat named;
    if (lstat(path.c_str(), &named) != 0)
        return;
    const bool kept = engine->Kind == TEngineFile::Kept;
    if (engine->Kind == TEngineFile::Link) {
        if (S_ISLNK(named.st_mode))
            RemoveIfStillHolds(path, named);
        return;
    }
    const bool lockable = S_ISREG(named.st_mode) || (kept && S_ISFIFO(named.st_mode));
    if (!lockable && !(kept && S_ISLNK(named.st_mode)))
        return;
    const TFileDescriptor lock(lockable ? LockStale(path, named) : -1);
    if (lockable && lock.Handle() < 0)
        return;
    if (!kept) {
        RemoveIfStillHolds(path, named);
        return;
    }
    if (name.size() + 3 >= nameLimit)
        return;
    const std::string target = folder + "/" + engine->Target;
    struct stat there;
    if (lstat(target.c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode))
            RemoveIfStillHolds(path, named);
    } else if (errno == ENOENT && HoldsUnchanged(path, named))
        RenameWithoutReplacing(path, target);
}

// A name this run could not remove, and the object it held.
struct TLeftover {
    std::string Name;
    struct stat Object;
};

// What this run of the program knows of the folders it transfers into.
struct TFolders {
    std::set<std::string> Swept;
    std::map<std::string, std::vector<TLeftover>> Leftovers; // by folder
};
TFolders &Folders() {
    static TFolders folders;
    return folders;
}
} // namespace

TPartialFile::TPartialFile(const std::string &target) {
    do {
        FName = MakeBeside(target, PartialSuffix, [this](const std::string &name) {
            FHandle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return FHandle >= 0 ? 0 : errno;
        });
    } while (FHandle >= 0 && !Locked());
}

// Removed only while its name holds it: over a network another station's
// sweep may have taken it, and the name another file since.
TPartialFile::~TPartialFile() {
    if (FHandle < 0)
        return;
    struct stat open;
    if (!FPlaced && fstat(FHandle, &open) == 0 && Holds(FName, open))
        unlink(FName.c_str());
    close(FHandle);
}

bool TPartialFile::Close() {
    const int handle = FHandle;
    FHandle = -1;
    return close(handle) == 0;
}

// Locked and still under its name: a cleanup that found it before the lock
// removes it, and then another name is tried. Where the file system has no
// locks it stays unlocked, and no cleanup can remove it.
bool TPartialFile::Locked() {
    struct stat named;
    const bool locked = flock(FHandle, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (locked && (lstat(FName.c_str(), &named) == 0 || errno != ENOENT))
        return true;
    close(FHandle);
    FHandle = -1;
    return false;
}

std::string MakeEmptyFileBeside(const std::string &target) {
    return MakeBeside(target, PartialSuffix, [](const std::string &name) {
        return mknod(name.c_str(), S_IFREG | 0600, 0) == 0 ? 0 : errno;
    });
}

TOldTarget::~TOldTarget() {
    PutBack();
    if (FLock >= 0)
        close(FLock);
}

// A second name where the disk has links, so that the target's name always
// holds a file; on exFAT and FAT the file leaves the target's name until the
// new one takes it.
int TOldTarget::Keep(const std::string &target) {
    FTarget = target;
    do {
        FStillNamed = true;
        FKept = MakeBeside(target, KeptSuffix, [this](const std::string &name) {
            if (link(FTarget.c_str(), name.c_str()) == 0)
                return 0;
            if (errno != EPERM && errno != EMLINK && !Unsupported(errno))
                return errno;
            const int error = RenameWithoutReplacing(FTarget, name);
            FStillNamed = error != 0;
            return error;
        });
        if (FKept.empty())
            return errno;
    } while (!Locked());
    return 0;
}

// Locked through its own name (FUSE disks give each name a lock of its own)
// and still under it: a sweep that took it before the lock put it back under
// the target's name, or removed it where that name held it too; then it is
// kept again. A link, or a file this user cannot read, stays unlocked.
bool TOldTarget::Locked() {
    FLock = open(FKept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (FLock < 0)
        return errno != ENOENT && lstat(FKept.c_str(), &FKeptObject) == 0;
    struct stat named;
    if (flock(FLock, LOCK_EX) == 0 && fstat(FLock, &FKeptObject) == 0 &&
        lstat(FKept.c_str(), &named) == 0 && SameObject(named, FKeptObject))
        return true;
    close(FLock);
    FLock = -1;
    return false;
}

void TOldTarget::Replaced() {
    FStillNamed = false;
    if (FKept.empty())
        return;
    // The old file's change time moved as it lost the target's name.
    if (FLock < 0 || fstat(FLock, &FKeptObject) != 0)
        lstat(FKept.c_str(), &FKeptObject);
    lstat(FTarget.c_str(), &FNewObject);
}

// The kept name still holds the old file (its lock's, where it has one), and
// the target's name the whole new one.
void TOldTarget::Drop() {
    if (FKept.empty())
        return;
    struct stat named, kept;
    const bool stillKept =
        lstat(FKept.c_str(), &named) == 0 &&
        SameObject(named, FLock >= 0 && fstat(FLock, &kept) == 0 ? kept : FKeptObject);
    if (stillKept && Holds(FTarget, FNewObject) && unlink(FKept.c_str()) != 0 && errno != ENOENT)
        Folders().Leftovers[FolderOf(FKept)].push_back({FKept, named});
    FKept.clear();
}

void TOldTarget::PutBack() {
    if (FKept.empty())
        return;
    struct stat target;
    if (FStillNamed) {
        // The second name goes while the target's name holds the old file.
        if (lstat(FTarget.c_str(), &target) == 0 && target.st_size == FKeptObject.st_size)
            RemoveIfStillHolds(FKept, FKeptObject);
        else
            KeepOutOfTheSweep();
    } else if (rename(FKept.c_str(), FTarget.c_str()) != 0) {
        KeepOutOfTheSweep();
    }
    FKept.clear();
}

// The old file could not take its name again. It must not stay where a sweep
// removes it, under the kept name while the target's name holds a file: the
// new file (whose source stays) leaves the target's name for it, or else it
// takes a name outside the engine's.
void TOldTarget::KeepOutOfTheSweep() {
    struct stat kept, target;
    if (lstat(FKept.c_str(), &kept) != 0)
        return; // another station's sweep took it: flock does not cross the network
    if (FNewObject.st_ino != 0 && Holds(FTarget, FNewObject))
        unlink(FTarget.c_str());
    if (RenameWithoutReplacing(FKept, FTarget) == 0)
        return;
    if (lstat(FTarget.c_str(), &target) != 0 && errno == ENOENT) {
        FLeftAt = FKept; // the next sweep puts it back
        return;
    }
    const std::string name = FileNameOf(FKept);
    const std::string aside =
        FolderOf(FKept) + "/" + name.substr(1, name.size() - 1 - PartialSuffix.size());
    FLeftAt = RenameWithoutReplacing(FKept, aside) == 0 ? aside : FKept;
}

std::string MakeLinkBeside(const std::string &target, const std::string &text) {
    return MakeBeside(target, LinkSuffix, [&](const std::string &name) {
        return symlink(text.c_str(), name.c_str()) == 0 ? 0 : errno;
    });
}

void RemoveStaleEngineFiles(const std::string &folder) {
    TFolders &folders = Folders();
    if (const auto left = folders.Leftovers.find(folder); left != folders.Leftovers.end()) {
        std::erase_if(left->second, [](const TLeftover &leftover) {
            return !HoldsUnchanged(leftover.Name, leftover.Object) ||
                   unlink(leftover.Name.c_str()) == 0;
        });
        if (left->second.empty())
            folders.Leftovers.erase(left);
    }
    if (folders.Swept.contains(folder))
        return;
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(opendir(folder.c_str()), closedir);
    if (!entries && (errno == ENOENT || errno == ENOTDIR))
        return; // it may be made later in this run
    folders.Swept.insert(folder);
    if (!entries)
        return;
    const long limit = fpathconf(dirfd(entries.get()), _PC_NAME_MAX);
    const size_t nameLimit = limit > 0 && limit < NAME_MAX ? size_t(limit) : NAME_MAX;
    while (const dirent *entry = readdir(entries.get()))
        SweepEntry(folder, entry->d_name, nameLimit);
}
