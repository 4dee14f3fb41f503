/*
 * Converts between Windows-1252 and Unicode one character at a time, using a table for bytes 0x80
 * to 0x9F and equal numbers for the others. File names take the same route to and from UTF-8.
 */
#include "rtl/Text.h"

#include <array>

namespace {
// 0x80..0x9F; the five bytes the code page leaves undefined keep their number.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ToUnicode(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t(b);
}

char FromUnicode(char16_t c) {
    // These numbers are the same on both sides. The others are searched for in the table, where
    // the position gives the byte: U+20AC stands first and becomes 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}
} // namespace

QString AnsiToQString(std::string_view ansi) {
    // Each byte gives exactly one UTF-16 unit, so the final length is known and the loop fills
    // every place.
    QString result(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar *out = result.data();
    for (char c : ansi)
        *out++ = QChar(ToUnicode(static_cast<unsigned char>(c)));
    return result;
}

std::string QStringToAnsi(const QString &text) {
    std::string result;
    result.reserve(static_cast<size_t>(text.size()));
    // A surrogate pair is consumed whole, or it would give two question marks; a lone surrogate
    // falls through to FromUnicode and gives one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            result += '?'; // beyond the code page, as one character
            ++i;
        } else {
            result += FromUnicode(c);
        }
    }
    return result;
}

std::string AnsiToFileName(std::string_view ansi) {
    // ASCII is the same in both encodings and is returned as it stands. Otherwise the bytes
    // change: é, 0xE9, becomes 0xC3 0xA9.
    bool plain = true;
    for (char c : ansi)
        plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain)
        return std::string(ansi);
    return AnsiToQString(ansi).toStdString();
}

std::string FileNameToAnsi(std::string_view utf8) {
    return QStringToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
