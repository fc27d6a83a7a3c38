/*
 * Checks the text helpers that read browser replies: splitting quoted, comma-separated fields,
 * taking the page title out of an Opera-style title, turning address-field text into a URL, and
 * cutting the browser's name off a window title. Each is a static function of BrowserReplies,
 * tested on fixed strings.
 */
#include "browsers/BrowserReplies.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The return value counts only fields closed by a comma or a closing quote; a field the text ends
// in is still added to the list. A backslash keeps the character after it, so a\"b gives a"b.
TEST(BrowserReplies, SplitQuotedFields) {
    struct Case {
        const char* name;
        QString text;
        int ended;
        QStringList fields;
    };
    const Case cases[] = {
        {"three quoted fields, the last empty",
         uR"("http://a/","Page, with comma","")"_s,
         2,
         {u"http://a/"_s, u"Page, with comma"_s}},
        {"a closing quote at the very end ends the field",
         uR"("http://a/","T")"_s,
         2,
         {u"http://a/"_s, u"T"_s}},
        {"a field the text stops in is not counted", u"http://a/,T"_s, 1, {u"http://a/"_s, u"T"_s}},
        {"no separator at all", u"just text"_s, 0, {u"just text"_s}},
        {"backslash before a character keeps the character",
         uR"(a\"b,c)"_s,
         1,
         {uR"(a"b)"_s, u"c"_s}},
        {"double backslash: the second starts over", uR"(a\\,b,)"_s, 1, {uR"(a\,b)"_s}},
        {"an empty reply", u""_s, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList fields;
        EXPECT_EQ(BrowserReplies::SplitQuotedFields(c.text, 2, fields), c.ended);
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(BrowserReplies, OperaTitlesChromeAddressesAndTitles) {
    EXPECT_EQ(BrowserReplies::DdeTitle(u"opera"_s, u"Opera - [News of the day]"_s),
              u"News of the day"_s);
    EXPECT_EQ(BrowserReplies::DdeTitle(u"NETSCAPE"_s, u"Opera - [a [b] c]"_s), u"a [b] c"_s);
    EXPECT_EQ(BrowserReplies::DdeTitle(u"opera"_s, u"Opera - [unfinished"_s), QString());
    EXPECT_EQ(BrowserReplies::DdeTitle(u"Firefox"_s, u"Opera - [x]"_s), u"Opera - [x]"_s);

    struct Case {
        QString field;
        QString url;
    };
    const Case urls[] = {
        {u"example.org"_s, u"http://example.org/"_s},
        {u"localhost:8080"_s, u"http://localhost:8080/"_s},
        {u"https://example.org/a/b?q=1"_s, u"https://example.org/a/b?q=1"_s},
        {u"https://example.org"_s, u"https://example.org/"_s},
        {u"ftp://files.example.org/"_s, u"ftp://files.example.org/"_s},
    };
    for (const Case& c : urls)
        EXPECT_EQ(BrowserReplies::AddressFieldUrl(c.field), c.url) << c.field.toStdString();

    EXPECT_EQ(BrowserReplies::PageTitleOfWindow(u"A - B - Google Chrome"_s), u"A - B"_s);
    EXPECT_EQ(BrowserReplies::PageTitleOfWindow(u"Untitled"_s), u"Untitled"_s);
}
