#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The windows-1252 code page, the "ANSI" code page of the settings files, of old bookmark files
// and of master passwords. Bytes 0x00-0x7F and
// 0xA0-0xFF are their own code points; 0x80-0x9F carry the typographic characters of the code
// page. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to
// the control characters of the same number, as the Windows conversion does, and encode back.
namespace Cp1252 {

QString Decode(QByteArrayView bytes);

// Characters the code page cannot hold become '?' (a surrogate pair one '?'); *ok (when given)
// says whether all could.
QByteArray Encode(QStringView text, bool* ok = nullptr);

// True when every character of the text has a windows-1252 byte.
bool CanEncode(QStringView text);

} // namespace Cp1252
