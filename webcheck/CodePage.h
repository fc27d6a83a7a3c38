#pragma once

#include <QByteArray>
#include <QString>

// Code pages of fetched web pages: the character set names a page may declare, the code pages
// they select and the conversion of a page's bytes to UTF-16 (through iconv).
namespace CodePage {

// The code page that stands in for the system's ANSI code page.
inline constexpr int Ansi = 1252;

// The code page that a character set name selects, or 0 when the name is not one the program
// knows. The name is compared after converting it to lower case.
int FromCharsetName(const QString& name);

// The iconv name under which a code page of the table is converted; nullptr for any other
// number (Ansi included).
const char* IconvName(int codePage);

// Converts bytes of the code page to UTF-16. A byte sequence that is not valid in the code page
// gives U+FFFD for its first byte, and the conversion goes on with the next byte. False (and an
// empty text) when the code page cannot be converted at all.
bool ToUtf16(const char* data, qsizetype size, int codePage, QString& text);
inline bool ToUtf16(const QByteArray& bytes, int codePage, QString& text) {
    return ToUtf16(bytes.constData(), bytes.size(), codePage, text);
}

// The character of one byte in the ANSI code page (windows-1252; its five unassigned bytes
// give U+FFFD).
QChar AnsiChar(unsigned char byte);

} // namespace CodePage
