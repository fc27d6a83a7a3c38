/*
 * Converts between windows-1252 bytes and UTF-16 text. Decode maps each byte to one character,
 * through the kHigh table for 0x80-0x9F and directly otherwise. Encode and CanEncode go the other
 * way through ByteOf, which searches the same table, so decoding and then encoding gives back the
 * original bytes.
 */
#include "common/Cp1252Codec.h"

#include <array>

namespace {

// Code points of the bytes 0x80-0x9F.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// The byte for one character, or -1 when the code page has none.
int ByteOf(char16_t c) {
    // Only U+0000-U+007F and U+00A0-U+00FF are their own byte; U+0080-U+009F encode only when
    // listed in kHigh, so U+0081 gives 0x81 but U+0080 gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace

namespace Cp1252 {

QString Decode(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        text.append(QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b)));
    }
    return text;
}

QByteArray Encode(QStringView text, bool* ok) {
    QByteArray bytes;
    bytes.reserve(text.size());
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const int b = ByteOf(unit);
        if (b >= 0) {
            bytes.append(static_cast<char>(b));
            continue;
        }
        all = false;
        // A character outside the basic plane is one character: one '?'.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    if (ok)
        *ok = all;
    return bytes;
}

bool CanEncode(QStringView text) {
    for (QChar c : text)
        if (ByteOf(c.unicode()) < 0)
            return false;
    return true;
}

} // namespace Cp1252
