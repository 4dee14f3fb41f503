#include "shell/FileIdentity.h"

#include "shell/DiskCalls.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <vector>

namespace {
// exFAT and FAT take names that differ in case only as one.
bool EqualIgnoringCase(const std::string &a, const std::string &b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// How the folder spells the entry it finds under that name: the name itself,
// or the one entry that differs from it in case only; empty where the folder
// cannot tell.
std::string StoredName(const std::string &folder, const std::string &name) {
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(opendir(folder.c_str()), closedir);
    if (!entries)
        return {};
    std::vector<std::string> alike;
    while (const dirent *entry = readdir(entries.get())) {
        if (entry->d_name == name)
            return name;
        if (EqualIgnoringCase(entry->d_name, name))
            alike.emplace_back(entry->d_name);
    }
    return alike.size() == 1 ? alike.front() : std::string();
}

// Whether two names in two folders may be one entry.
bool NamesMatch(const std::string &folderA, const std::string &a, const std::string &folderB,
                const std::string &b) {
    if (a == b)
        return true;
    if (!EqualIgnoringCase(a, b))
        return false;
    const std::string storedA = StoredName(folderA, a), storedB = StoredName(folderB, b);
    return storedA.empty() || storedB.empty() || storedA == storedB;
}

// Two real folder paths, compared upwards until the disk tells them apart
// or finds one folder.
bool OneFolder(std::string a, std::string b) {
    for (;;) {
        struct stat statusA, statusB;
        if (stat(a.c_str(), &statusA) != 0 || stat(b.c_str(), &statusB) != 0)
            return true;
        if (statusA.st_dev != statusB.st_dev)
            return false;
        if (statusA.st_ino == statusB.st_ino)
            return true;
        if (a == "/" || b == "/" ||
            !NamesMatch(FolderOf(a), FileNameOf(a), FolderOf(b), FileNameOf(b)))
            return false;
        a = FolderOf(a);
        b = FolderOf(b);
    }
}

// Reads until the buffer is full or the file ends: the count, or -1.
ssize_t ReadFully(int handle, char *buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t read = ::read(handle, buffer + done, size - done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        done += size_t(read);
    }
    return ssize_t(done);
}

using TRealPath = std::unique_ptr<char, void (*)(void *)>;
TRealPath RealFolder(const std::string &path) {
    return TRealPath(realpath(FolderOf(path).c_str(), nullptr), free);
}
} // namespace

bool OneEntry(const std::string &a, const std::string &b) {
    const TRealPath folderA = RealFolder(a), folderB = RealFolder(b);
    if (!folderA || !folderB)
        return true;
    return NamesMatch(folderA.get(), FileNameOf(a), folderB.get(), FileNameOf(b)) &&
           OneFolder(folderA.get(), folderB.get());
}

bool SameContent(const std::string &a, const std::string &b) {
    const TFileDescriptor first(open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)),
        second(open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat statusA, statusB;
    if (first.Handle() < 0 || second.Handle() < 0 || fstat(first.Handle(), &statusA) != 0 ||
        fstat(second.Handle(), &statusB) != 0 || !S_ISREG(statusA.st_mode) ||
        !S_ISREG(statusB.st_mode) || statusA.st_size != statusB.st_size)
        return false;
    constexpr size_t Size = 1 << 20;
    const std::unique_ptr<char[]> bufferA(new char[Size]), bufferB(new char[Size]);
    for (;;) {
        const ssize_t readA = ReadFully(first.Handle(), bufferA.get(), Size);
        const ssize_t readB = ReadFully(second.Handle(), bufferB.get(), Size);
        if (readA < 0 || readA != readB || std::memcmp(bufferA.get(), bufferB.get(), size_t(readA)))
            return false;
        if (readA == 0)
            return true;
    }
}
