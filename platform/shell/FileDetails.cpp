/*
 * Turns a file's stat result into text lines, scaling and cutting the size with integer arithmetic
 * alone; a time that cannot be told only leaves its line out.
 */
#include "shell/FileDetails.h"

#include "rtl/SysUtils.h"

#include <ctime>

std::string FileSizeText(long long bytes) {
    constexpr const char *Units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024)
        return Format("%lld bytes", bytes);
    size_t unit = 0;
    unsigned long long size = 1024;
    // Moves up at 1000, not 1024, so that the whole part keeps to three digits: 1024000 bytes
    // would be 1000 KB and become 0,97 MB.
    while (unit + 1 < std::size(Units) && static_cast<unsigned long long>(bytes) / size >= 1000) {
        ++unit;
        size *= 1024;
    }
    const unsigned long long whole = static_cast<unsigned long long>(bytes) / size;
    const int decimals = whole >= 100 ? 0 : whole >= 10 ? 1 : 2;
    if (decimals == 0)
        return Format("%llu %s", whole, Units[unit]);
    // Digit by digit, so that the rest times ten stays within 64 bits.
    unsigned long long rest = static_cast<unsigned long long>(bytes) % size, fraction = 0;
    for (int digit = 0; digit < decimals; ++digit) {
        rest *= 10;
        fraction = fraction * 10 + rest / size;
        rest %= size;
    }
    // The zero padding keeps the fraction's place: 1080 bytes leave a rest of 56, whose digits 0
    // and 5 must read 1,05 KB, not 1,5 KB.
    return Format("%llu,%0*llu %s", whole, decimals, fraction, Units[unit]);
}

std::optional<std::string> ModificationText(const struct timespec &time) {
    struct tm local;
    char text[32];
    if (!localtime_r(&time.tv_sec, &local) ||
        std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local) == 0)
        return std::nullopt;
    return std::string("modificado em: ") + text;
}

// Each line brings its own line break in front, so the result can directly follow the path.
std::string FileDetails(const struct stat &status) {
    std::string details = "\n" + FileSizeText(status.st_size);
    if (const std::optional<std::string> modified = ModificationText(status.st_mtim))
        details += "\n" + *modified;
    return details;
}
