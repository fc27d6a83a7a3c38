/*
 * Checks Obx::String, a UTF-16 string with std::string-like operations. It covers a
 * case-insensitive prefix test, substrings, erasing, searching with npos for no match, lowering
 * character by character, trimming against a character set, and concatenation with literals and
 * moves.
 */
#include "common/ObxString.h"

#include <gtest/gtest.h>

using Obx::String;

TEST(ObxString, StartsWithNoCase) {
    struct Case {
        const char16_t* text;
        const char16_t* prefix;
        bool expected;
    };
    const Case cases[] = {
        {u"WWW.example.com", u"www.", true},
        {u"www.example.com", u"WWW.", true},
        {u"Ftp.x", u"ftp.", true},
        {u"www", u"www.", false}, // the string ends first
        {u"", u"w", false},
        {u"anything", u"", true},
        {u"wwx.example", u"www.", false},
        {u"\u00C4RGER", u"\u00E4rg", true}, // lower-cased character by character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " / " +
                     QString::fromUtf16(c.prefix).toStdString());
        EXPECT_EQ(String(c.text).StartsWithNoCase(c.prefix), c.expected);
    }
}

TEST(ObxString, SubstringEraseAndSearch) {
    const String s(u"http://host/path?q");
    EXPECT_EQ(s.Substring(7, 4), String(u"host"));
    EXPECT_EQ(s.Substring(11), String(u"/path?q"));
    // A start past the end yields an empty String rather than failing; Erase below likewise
    // ignores an out-of-range start.
    EXPECT_EQ(s.Substring(100), String());
    EXPECT_EQ(s.FindFirstOf(u"/?#"), 5);
    EXPECT_EQ(s.FindFirstOf(u"/?#", 7), 11);
    EXPECT_EQ(s.FindFirstOf(u"#"), String::npos);
    // The last character outside the set is the "c" at index 2. A string of only dots has none,
    // which gives npos.
    EXPECT_EQ(String(u"abc...").FindLastNotOf(u"."), 2);
    EXPECT_EQ(String(u"...").FindLastNotOf(u"."), String::npos);
    EXPECT_EQ(s.Find(u"//"), 5);

    String e(u"0123456789");
    // Erase(2, 3) removes "234", leaving "01" + "56789"; Erase(4) with no count then removes
    // everything from index 4 to the end.
    e.Erase(2, 3);
    EXPECT_EQ(e, String(u"0156789"));
    e.Erase(4);
    EXPECT_EQ(e, String(u"0156"));
    e.Erase(10, 1); // out of range: unchanged
    EXPECT_EQ(e, String(u"0156"));
}

TEST(ObxString, LowerTrimAndConcatenate) {
    // ASCII letters are lowered while "+", "." and "-" pass through. Under full Unicode rules
    // U+0130 lowers to two code points, but lowering each character alone keeps the length at 2.
    EXPECT_EQ(String(u"HTTP+Ssh.X-Y").ToLower(), String(u"http+ssh.x-y"));
    // Character by character: the length never changes.
    EXPECT_EQ(String(u"\u0130X").ToLower().Length(), 2);
    // The set names all six whitespace characters, including form feed and vertical tab. Only the
    // ends are trimmed, so the inner space of "ab c" stays.
    EXPECT_EQ(String(u" \t\r\n\f\vab c\v ").Trimmed(u" \f\n\r\t\v"), String(u"ab c"));
    // Trimming every character leaves an empty String, equal to a default-constructed one.
    EXPECT_EQ(String(u"   ").Trimmed(u" "), String());
    EXPECT_EQ(u"http" + String(u"://") + String(u"host"), String(u"http://host"));
    String copy = String(u"a");
    String moved = std::move(copy);
    moved += u"b";
    EXPECT_EQ(moved.ToQString(), QStringLiteral("ab"));
}
