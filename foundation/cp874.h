#pragma once
// Windows-874 (Thai) bytes at the program's file edges: the settings file,
// text files written for the user, the update answer. Inside the program
// texts are Unicode QStrings.
#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

// Whether Windows-874 holds the character (a code point): ASCII, the Thai
// letters, digits and marks (U+0E01 to U+0E3A, U+0E3F to U+0E5B), the
// no-break space and nine signs (U+20AC euro, U+2026 ellipsis, the curly
// quotes U+2018, U+2019, U+201C, U+201D, U+2022 bullet, U+2013 and U+2014
// dashes), as the converter of fromCp874 maps them.
bool isCp874Character(char32_t c);
// Characters that Windows-874 cannot hold become '?'.
QByteArray toCp874(const QString &text);
// Bytes that Windows-874 leaves undefined become U+FFFD.
QString fromCp874(const QByteArray &bytes);

// Bytes in the named encoding (as glibc's iconv names them: "TIS-620",
// "windows-874", "ISO-8859-11" ...) as UTF-8; a sequence that the encoding
// does not define becomes U+FFFD, and sets *undefined when that is given.
// Nothing when iconv knows no such encoding (empty bytes are not looked at:
// they give an empty text).
std::optional<QByteArray> utf8FromEncoding(const char *encoding, std::string_view bytes, bool *undefined = nullptr);
