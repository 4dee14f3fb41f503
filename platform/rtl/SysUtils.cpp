/*
 * Formats, trims and folds Windows-1252 strings and answers questions about files named in that
 * code page. Names are turned into UTF-8 just before a system call, and listed names are turned
 * back, so callers handle code-page text alone. A folder lookup finds candidates by folded
 * spelling in a stored listing, then checks each on disk.
 */
#include "rtl/SysUtils.h"

#include "rtl/Text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

Exception::Exception(std::string message)
    : FMessage(std::move(message)), FAddress(__builtin_return_address(0)) {}

std::string Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it gets a copy. Format("%d of %d", 3, 10)
    // measures 7, and the second pass writes those and the terminator. A formatting error gives an
    // empty string.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result(length > 0 ? length : 0, '\0');
    if (length > 0)
        std::vsnprintf(result.data(), result.size() + 1, format, args);
    va_end(args);
    return result;
}

std::string IntToStr(int value) { return std::to_string(value); }

std::string Trim(std::string_view s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would be trimmed.
    auto removed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0, last = s.size();
    while (first < last && removed(s[first]))
        ++first;
    while (last > first && removed(s[last - 1]))
        --last;
    return std::string(s.substr(first, last - first));
}

static char LowerAnsi(char c) {
    const auto b = static_cast<unsigned char>(c);
    // É (0xC9) becomes é (0xE9). 0xD7 is the multiplication sign, which would otherwise turn into
    // the division sign, 0xF7.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return static_cast<char>(b + 32);
    if (b == 0x8A || b == 0x8C || b == 0x8E) // Š Œ Ž
        return static_cast<char>(b + 16);
    if (b == 0x9F) // Ÿ
        return static_cast<char>(0xFF);
    return c;
}

std::string AnsiLowerCase(std::string_view s) {
    std::string result(s);
    for (char &c : result)
        c = LowerAnsi(c);
    return result;
}

bool FileExists(const std::string &fileName) {
    if (fileName.find_first_of("*?") != std::string::npos)
        return false;
    struct stat info;
    return ::stat(AnsiToFileName(fileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string &directory) {
    struct stat info;
    return ::stat(AnsiToFileName(directory).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool DirectorySearchable(const std::string &directory) {
    return DirectoryExists(directory) && ::access(AnsiToFileName(directory).c_str(), X_OK) == 0;
}

std::vector<std::string> TFolderNames::FilesNamed(std::string_view name) {
    if (!FNames) {
        // Filled before the folder is opened, so a folder that cannot be listed counts as read and
        // is not tried again.
        FNames.emplace();
        const std::unique_ptr<DIR, int (*)(DIR *)> folder(
            ::opendir(AnsiToFileName(FFolder).c_str()), ::closedir);
        while (const dirent *entry = folder ? ::readdir(folder.get()) : nullptr) {
            const std::string entryName = FileNameToAnsi(entry->d_name);
            if (entryName != "." && entryName != "..")
                FNames->emplace(AnsiLowerCase(entryName), entryName);
        }
    }
    std::vector<std::string> files;
    // Data.txt and DATA.TXT share the key data.txt, so both are found, and sorting by bytes puts
    // DATA.TXT first.
    const auto [first, last] = FNames->equal_range(AnsiLowerCase(name));
    for (auto it = first; it != last; ++it)
        if (FileExists(FFolder + "/" + it->second))
            files.push_back(it->second);
    std::sort(files.begin(), files.end());
    return files;
}
