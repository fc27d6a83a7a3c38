/*
 * Checks the Cp1252 codec against the Windows-1252 code page. Every byte decodes to exactly one
 * UTF-16 character and encodes back to the same byte. The 0x80–0x9F range maps to typographic
 * characters, and bytes the page leaves undefined pass through as the same code. A character
 * outside the page encodes as '?', and the ok flag and CanEncode report that loss.
 */
#include "common/Cp1252Codec.h"

#include <gtest/gtest.h>

TEST(Cp1252, DecodesEveryByteAndEncodesItBack) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // 256 bytes in must give exactly 256 characters out, so no byte is dropped or merged with a
    // neighbour.
    const QString text = Cp1252::Decode(all);
    ASSERT_EQ(text.size(), 256);
    bool ok = false;
    EXPECT_EQ(Cp1252::Encode(text, &ok), all);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Cp1252::CanEncode(text));
}

TEST(Cp1252, MapsTheHighControlRange) {
    struct Case {
        unsigned char byte;
        char16_t code;
    } cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x41, 0x0041},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        const QString text = Cp1252::Decode(QByteArray(1, static_cast<char>(c.byte)));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.code);
        EXPECT_EQ(Cp1252::Encode(QString(QChar(c.code))), QByteArray(1, static_cast<char>(c.byte)));
    }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    bool ok = true;
    // U+20AC is in the page as 0x80, so only the Cyrillic letter becomes '?'. The literal is split
    // in two because a hex escape would otherwise swallow the following "c".
    EXPECT_EQ(Cp1252::Encode(u"a\u0416b\u20ACc", &ok), QByteArray("a?b\x80"
                                                                  "c"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Cp1252::CanEncode(u"\u0416"));
    EXPECT_FALSE(Cp1252::CanEncode(QString::fromUtf8("\xF0\x9F\x98\x80"))); // outside the BMP
}
