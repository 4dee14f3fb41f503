#include "rtl/Classes.h"

#include "rtl/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string &TStringList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", index));
    return FLines[static_cast<size_t>(index)];
}

void TStringList::SetText(std::string_view text) {
    FLines.clear();
    size_t i = 0;
    while (i < text.size() && text[i] != '\0') {
        const size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n' && text[i] != '\0')
            ++i;
        FLines.emplace_back(text.substr(start, i - start));
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
}

namespace {
// Windows opens the file sharing reads only. Linux has no share modes; a read
// lease stands in for the test, since the kernel refuses one (EAGAIN) while
// any process has the file open for writing.
bool HeldOpenForWriting(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

void TStringList::LoadFromFile(const std::string &fileName) {
    FileHandle file{::open(AnsiToFileName(fileName).c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0 || HeldOpenForWriting(file.fd))
        throw EFOpenError(Format("Cannot open file %s", fileName.c_str()));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EStreamError(Format("Stream read error: %s", fileName.c_str()));
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    SetText(text);
}
