/*
 * Checks UrlListText, which turns comma-separated text into URL and title pairs and back.
 * SplitFields cuts the text into trimmed fields: a backslash escapes a following comma or
 * backslash and stays literal before anything else. Split pairs up the fields and drops pairs with
 * an empty URL. Join writes pairs through EscapeField so that Split reads them back unchanged.
 */
#include "app/UrlListText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using UrlListText::Pair;

namespace {

// One input, with the fields SplitFields should give, whether Split accepts it, and the pairs it
// should produce.
struct SplitCase {
    const char* name;
    QString text;
    QStringList fields;
    bool accepted;
    std::vector<Pair> pairs;
};

} // namespace

TEST(UrlListText, SplitsFieldsAndPairs) {
    // A trailing comma ends the last field without adding an empty one, so u,, gives an empty
    // title. An odd field count, zero fields or a lone comma (one empty field) is rejected. In
    // a\\\,b the first two backslashes give one backslash and the third escapes the comma, giving
    // a\,b.
    const SplitCase cases[] = {
        {"one pair", u"http://a/,A"_s, {u"http://a/"_s, u"A"_s}, true, {{u"http://a/"_s, u"A"_s}}},
        {"backslash-comma stays in the URL",
         uR"(http://a/?x=1\,2,Title)"_s,
         {u"http://a/?x=1,2"_s, u"Title"_s},
         true,
         {{u"http://a/?x=1,2"_s, u"Title"_s}}},
        {"double backslash gives one",
         uR"(C:\\dir,T)"_s,
         {uR"(C:\dir)"_s, u"T"_s},
         true,
         {{uR"(C:\dir)"_s, u"T"_s}}},
        {"backslash before a letter stays with the letter",
         uR"(a\b,t\n)"_s,
         {uR"(a\b)"_s, uR"(t\n)"_s},
         true,
         {{uR"(a\b)"_s, uR"(t\n)"_s}}},
        {"backslash at the very end stays",
         uR"(u,t\)"_s,
         {u"u"_s, uR"(t\)"_s},
         true,
         {{u"u"_s, uR"(t\)"_s}}},
        {"three backslashes then comma",
         uR"(a\\\,b,t)"_s,
         {uR"(a\,b)"_s, u"t"_s},
         true,
         {{uR"(a\,b)"_s, u"t"_s}}},
        {"trailing comma ends the last field",
         u"u,t,"_s,
         {u"u"_s, u"t"_s},
         true,
         {{u"u"_s, u"t"_s}}},
        {"two commas enclose an empty title", u"u,,"_s, {u"u"_s, u""_s}, true, {{u"u"_s, u""_s}}},
        {"two commas in the middle",
         u"u,,v,w"_s,
         {u"u"_s, u""_s, u"v"_s, u"w"_s},
         true,
         {{u"u"_s, u""_s}, {u"v"_s, u"w"_s}}},
        {"three fields are odd", u"u,t,v"_s, {u"u"_s, u"t"_s, u"v"_s}, false, {}},
        {"three fields with trailing comma", u"u,t,v,"_s, {u"u"_s, u"t"_s, u"v"_s}, false, {}},
        {"white space is trimmed",
         u"  http://a/ \t,  A title \n"_s,
         {u"http://a/"_s, u"A title"_s},
         true,
         {{u"http://a/"_s, u"A title"_s}}},
        {"pair with empty URL is skipped",
         u" ,Lost,http://b/,B"_s,
         {u""_s, u"Lost"_s, u"http://b/"_s, u"B"_s},
         true,
         {{u"http://b/"_s, u"B"_s}}},
        {"only an empty-URL pair", u",t"_s, {u""_s, u"t"_s}, true, {}},
        {"empty text has no field", u""_s, {}, false, {}},
        {"a single comma is one empty field", u","_s, {u""_s}, false, {}},
        {"one field", u"http://a/"_s, {u"http://a/"_s}, false, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlListText::SplitFields(c.text), c.fields);
        // The vector starts with a stale pair to show that Split replaces its output, leaving it
        // empty when the text is rejected.
        std::vector<Pair> pairs{{u"stale"_s, u"stale"_s}};
        EXPECT_EQ(UrlListText::Split(c.text, pairs), c.accepted);
        EXPECT_EQ(pairs, c.pairs);
    }
}

TEST(UrlListText, JoinWritesWhatSplitReads) {
    const std::vector<Pair> pairs = {
        {u"http://a/?q=1,2"_s, u"Comma, in title"_s},
        {uR"(file:///C:\x\\y)"_s, uR"(back\slash)"_s},
        {u"http://c/"_s, u""_s},
    };
    // Join escapes each field and ends every field with a comma, so the empty last title shows up
    // as two commas at the end.
    const QString text = UrlListText::Join(pairs);
    EXPECT_EQ(text,
              uR"(http://a/?q=1\,2,Comma\, in title,file:///C:\\x\\\\y,back\\slash,http://c/,,)"_s);
    std::vector<Pair> back;
    ASSERT_TRUE(UrlListText::Split(text, back));
    EXPECT_EQ(back, pairs);
}

TEST(UrlListText, EscapeFieldEscapesOnlyBackslashAndComma) {
    EXPECT_EQ(UrlListText::EscapeField(uR"(a,b\c d)"_s), uR"(a\,b\\c d)"_s);
    EXPECT_EQ(UrlListText::EscapeField(QString()), QString());
}
