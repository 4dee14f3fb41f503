#pragma once
// Run-time helpers: the exception hierarchy root and the string and file
// routines the program uses. Every text is a std::string of Windows-1252 bytes.
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string &Message() const { return FMessage; }
    const char *what() const noexcept override { return FMessage.c_str(); }
    virtual const char *ClassName() const { return "Exception"; }
    // Code address at which the error was raised (for the last-resort box).
    void *ExceptAddr() const { return FAddress; }

private:
    std::string FMessage;
    void *FAddress;
};

// Declares an exception class that only differs from its base by name.
#define DECLARE_EXCEPTION(Name, Base)                            \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char *ClassName() const override { return #Name; } \
    };

DECLARE_EXCEPTION(EInvalidOperation, Exception)

// printf-style formatting into a std::string (%s takes a const char *).
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string IntToStr(int value);

// CharLowerA of the code page: ASCII and the accented capitals.
std::string AnsiLowerCase(std::string_view s);

// Removes every leading and trailing character of code 32 or lower.
std::string Trim(std::string_view s);

// True only for an existing regular file (after following links) of exactly
// that name; a name holding a wildcard names no file.
bool FileExists(const std::string &fileName);

// True for an existing folder (after following links).
bool DirectoryExists(const std::string &directory);
// True for an existing folder whose files may be looked up (searched).
bool DirectorySearchable(const std::string &directory);

// The files of one folder found by name as Windows finds them: letter case
// ignored (the letters of the code page folded as CharLowerA folds them). The
// folder is read once, at the first lookup; a folder that cannot be listed
// holds no names.
class TFolderNames {
public:
    explicit TFolderNames(std::string folder) : FFolder(std::move(folder)) {}
    const std::string &Folder() const { return FFolder; }
    // The names of the regular files (after following links) that equal
    // name but for letter case, as the folder spells them, sorted.
    std::vector<std::string> FilesNamed(std::string_view name);

private:
    std::string FFolder;
    // Each name of the folder under its folded form.
    std::optional<std::multimap<std::string, std::string>> FNames;
};
