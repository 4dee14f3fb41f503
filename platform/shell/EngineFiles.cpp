#include "shell/EngineFiles.h"

#include "shell/DiskCalls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <string_view>
#include <sys/file.h>

namespace {
constexpr std::string_view PartialSuffix = ".partial"; // a copy being written, an old target kept
constexpr std::string_view LinkSuffix = ".link.partial"; // a link made anew, until its rename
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

// Whether the rest of a name, after the target's prefix, has the shape of
// the engine's names with that suffix.
bool HasShape(std::string_view rest, std::string_view suffix) {
    return rest.size() == TagSize + suffix.size() && rest.ends_with(suffix) &&
           IsTag(rest.substr(0, TagSize));
}

// A partial file that no transfer holds locked any more, or a link under the
// link name (it lives only from its making to its rename). One that cannot
// be opened, locked or removed (another user's, or still being written) stays.
void RemoveIfStale(int folder, const char *name, bool link) {
    struct stat named, open;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (link) {
        if (S_ISLNK(named.st_mode))
            unlinkat(folder, name, 0);
        return;
    }
    if (!S_ISREG(named.st_mode))
        return;
    const TFileDescriptor file(
        openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Handle() >= 0 && flock(file.Handle(), LOCK_EX | LOCK_NB) == 0 &&
        fstat(file.Handle(), &open) == 0 && S_ISREG(open.st_mode) && SameFile(open, named))
        unlinkat(folder, name, 0);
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

TPartialFile::~TPartialFile() {
    if (FHandle < 0)
        return;
    if (!FPlaced)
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
    if (!FKept.empty())
        PutBack();
    if (FLock >= 0)
        close(FLock);
}

// A second name where the disk has links, so that the target's name always
// holds a file; on exFAT and FAT the file leaves the target's name until the
// new one takes it.
int TOldTarget::Keep(const std::string &target) {
    FTarget = target;
    FLock = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (FLock >= 0)
        flock(FLock, LOCK_EX | LOCK_NB);
    FKept = MakeBeside(target, PartialSuffix, [this](const std::string &name) {
        if (link(FTarget.c_str(), name.c_str()) == 0)
            return 0;
        if (errno != EPERM && errno != EMLINK && !Unsupported(errno))
            return errno;
        const int error = RenameWithoutReplacing(FTarget, name);
        FStillNamed = error != 0;
        return error;
    });
    return FKept.empty() ? errno : 0;
}

void TOldTarget::Drop() {
    if (!FKept.empty())
        unlink(FKept.c_str());
    FKept.clear();
}

void TOldTarget::PutBack() {
    if (FStillNamed)
        unlink(FKept.c_str());
    else
        rename(FKept.c_str(), FTarget.c_str());
    FKept.clear();
}

std::string MakeLinkBeside(const std::string &target, const std::string &text) {
    return MakeBeside(target, LinkSuffix, [&](const std::string &name) {
        return symlink(text.c_str(), name.c_str()) == 0 ? 0 : errno;
    });
}

int RemoveStaleEngineFiles(const std::string &own) {
    const std::string ownName = FileNameOf(own);
    const size_t suffix = ownName.ends_with(LinkSuffix) ? LinkSuffix.size() : PartialSuffix.size();
    const std::string prefix = ownName.substr(0, ownName.size() - suffix - TagSize);
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(opendir(FolderOf(own).c_str()), closedir);
    if (!entries)
        return errno;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(entries.get());
        if (!entry)
            return errno;
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name == ownName)
            continue;
        const std::string_view rest = name.substr(prefix.size());
        if (HasShape(rest, PartialSuffix))
            RemoveIfStale(dirfd(entries.get()), entry->d_name, false);
        else if (HasShape(rest, LinkSuffix))
            RemoveIfStale(dirfd(entries.get()), entry->d_name, true);
    }
}
