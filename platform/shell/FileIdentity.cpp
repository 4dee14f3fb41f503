#include "shell/FileIdentity.h"

#include "shell/DiskCalls.h"
#include "shell/EngineFiles.h"

#include <QString>
#include <cstring>
#include <fcntl.h>
#include <memory>

namespace {
// exFAT and FAT take names that differ in case only as one.
bool EqualIgnoringCase(const std::string &a, const std::string &b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// The name with its ASCII letters in the other case.
std::string OtherCase(std::string name) {
    for (char &c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            c = static_cast<char>(c ^ 0x20);
    return name;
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
} // namespace

int OneEntry(const std::string &a, const std::string &b, bool &one) {
    one = a == b;
    const std::string nameA = FileNameOf(a), nameB = FileNameOf(b);
    if (one || (nameA != nameB && !EqualIgnoringCase(nameA, nameB)))
        return 0;
    const auto seenFromA = [&](const std::string &name) {
        struct stat found;
        if (lstat((FolderOf(a) + "/" + name).c_str(), &found) == 0)
            return S_ISREG(found.st_mode) && found.st_size == 0 ? 0 : ENOENT;
        return errno;
    };
    // Made in b's folder, so its name is free there and unique to the run;
    // named as a partial file, so that what a crash leaves is swept away.
    // Another run's sweep may take it first: then it is made again.
    for (;;) {
        const std::string probe = MakeEmptyFileBeside(b);
        struct stat made;
        if (probe.empty() || lstat(probe.c_str(), &made) != 0)
            return errno;
        int error = seenFromA(FileNameOf(probe));
        if (error == 0 && nameA != nameB)
            error = seenFromA(OtherCase(FileNameOf(probe)));
        struct stat still;
        const bool taken = error == ENOENT && lstat(probe.c_str(), &still) != 0;
        if (!taken && HoldsUnchanged(probe, made))
            unlink(probe.c_str());
        if (!taken) {
            one = error == 0;
            return error == ENOENT ? 0 : error;
        }
    }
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

bool RefusesName(const std::string &path) {
    std::string plain = FileNameOf(path);
    if (IsAscii(plain))
        return false;
    for (char &c : plain)
        if (c & 0x80)
            c = '_';
    for (const std::string &name : {path, FolderOf(path) + "/" + plain}) {
        const std::string made = MakeEmptyFileBeside(name);
        const bool refused = made.empty() && errno == EPERM;
        if (!made.empty())
            unlink(made.c_str());
        if (refused != (name == path))
            return false;
    }
    return true;
}
