#pragma once
// Windows-1252 texts and their two crossings: to Qt strings where a text is
// shown or typed, and to UTF-8 names where the file system is asked.
#include <QString>
#include <string>
#include <string_view>

QString AnsiToQString(std::string_view ansi);
// A character that the code page cannot hold becomes '?'.
std::string QStringToAnsi(const QString &text);

std::string AnsiToFileName(std::string_view ansi);
std::string FileNameToAnsi(std::string_view utf8);

// "Texto em português"_ansi: a UTF-8 literal as a Windows-1252 text.
inline std::string operator""_ansi(const char *utf8, size_t length) {
    return QStringToAnsi(QString::fromUtf8(utf8, static_cast<qsizetype>(length)));
}
