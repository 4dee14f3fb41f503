#pragma once
// How the shell's questions describe a file: its size and when it was last
// changed, as the Portuguese Windows shell writes them (Windows-1252).
#include <optional>
#include <string>
#include <sys/stat.h>

// Below 1 KB in bytes ("3 bytes"), else in the largest unit that keeps at
// most three digits before the decimal comma, three significant digits cut,
// not rounded ("1,50 KB", "22,9 KB", "999 KB", "0,97 MB").
std::string FileSizeText(long long bytes);

// "modificado em: 18/12/2026 10:31" in local time; nothing when the time
// cannot be told.
std::optional<std::string> ModificationText(const struct timespec &time);

// The lines under a file's path in a question: its size and its time.
std::string FileDetails(const struct stat &status);
