#include "common/ObxUri.h"

#include <gtest/gtest.h>

using Obx::String;
using Obx::Uri;

namespace {

std::string Str(const String& s) {
    return s.ToQString().toStdString();
}

} // namespace

TEST(ObxUri, Parse) {
    struct Case {
        const char16_t* input;
        bool ok;
        const char16_t* text;
        const char16_t* scheme;
        const char16_t* authority;
        const char16_t* userInfo;
        const char16_t* host;
        int port;
        const char16_t* path;
        const char16_t* query;
        const char16_t* fragment;
    };
    const Case cases[] = {
        {u"HTTP://www.Example.com:8080/dir/page.html?a=1&b=2#Top", true,
         u"HTTP://www.Example.com:8080/dir/page.html?a=1&b=2#Top", u"http", u"www.Example.com:8080",
         u"", u"www.Example.com", 8080, u"/dir/page.html", u"a=1&b=2", u"Top"},
        {u"mailto:joe@example.com", true, u"mailto:joe@example.com", u"mailto", u"", u"", u"", -1,
         u"joe@example.com", u"", u""},
        // A host name with a port is not a scheme; a bare host name is no URI either.
        {u"www.example.com:8080", false, u"www.example.com:8080", u"", u"", u"", u"", -1, u"", u"",
         u""},
        {u"www.example.com", false, u"www.example.com", u"", u"", u"", u"", -1, u"", u"", u""},
        // The path would begin with a colon.
        {u"http::x", false, u"http::x", u"", u"", u"", u"", -1, u"", u"", u""},
        // A port with a letter: no port, the host is still the part before the colon.
        {u"http://host:8o/x", true, u"http://host:8o/x", u"http", u"host:8o", u"", u"host", -1,
         u"/x", u"", u""},
        {u"ftp://user:pw@ftp.example.com/pub", true, u"ftp://user:pw@ftp.example.com/pub", u"ftp",
         u"user:pw@ftp.example.com", u"user:pw", u"ftp.example.com", -1, u"/pub", u"", u""},
        {u" \t\f\v http://a.b/ \r\n", true, u"http://a.b/", u"http", u"a.b", u"", u"a.b", -1, u"/",
         u"", u""},
        {u"", false, u"", u"", u"", u"", u"", -1, u"", u"", u""},
        {u" \t ", false, u"", u"", u"", u"", u"", -1, u"", u"", u""},
        {u"1http://x", false, u"1http://x", u"", u"", u"", u"", -1, u"", u"", u""},
        {u"ht tp://x", false, u"ht tp://x", u"", u"", u"", u"", -1, u"", u"", u""},
        // An empty port text and one that does not fit in 32 bits give no port.
        {u"http://host:/p", true, u"http://host:/p", u"http", u"host:", u"", u"host", -1, u"/p",
         u"", u""},
        {u"http://host:99999999999/p", true, u"http://host:99999999999/p", u"http",
         u"host:99999999999", u"", u"host", -1, u"/p", u"", u""},
        {u"http://host:2147483647", true, u"http://host:2147483647", u"http", u"host:2147483647",
         u"", u"host", 2147483647, u"", u"", u""},
        {u"http://h?q#f", true, u"http://h?q#f", u"http", u"h", u"", u"h", -1, u"", u"q", u"f"},
        {u"http://h#f?x", true, u"http://h#f?x", u"http", u"h", u"", u"h", -1, u"", u"", u"f?x"},
        {u"news:comp.lang.c++", true, u"news:comp.lang.c++", u"news", u"", u"", u"", -1,
         u"comp.lang.c++", u"", u""},
        {u"x-y.z+w:abc", true, u"x-y.z+w:abc", u"x-y.z+w", u"", u"", u"", -1, u"abc", u"", u""},
        {u"C:\\dir\\file.txt", true, u"C:\\dir\\file.txt", u"c", u"", u"", u"", -1,
         u"\\dir\\file.txt", u"", u""},
        {u"http:", true, u"http:", u"http", u"", u"", u"", -1, u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.input));
        Uri uri;
        EXPECT_EQ(uri.Parse(c.input), c.ok);
        EXPECT_EQ(uri.HasValidScheme(), c.ok);
        EXPECT_EQ(Str(uri.Text()), Str(c.text));
        EXPECT_EQ(Str(uri.Scheme()), Str(c.scheme));
        EXPECT_EQ(Str(uri.Authority()), Str(c.authority));
        EXPECT_EQ(Str(uri.UserInfo()), Str(c.userInfo));
        EXPECT_EQ(Str(uri.Host()), Str(c.host));
        EXPECT_EQ(uri.Port(), c.port);
        EXPECT_EQ(Str(uri.Path()), Str(c.path));
        EXPECT_EQ(Str(uri.Query()), Str(c.query));
        EXPECT_EQ(Str(uri.Fragment()), Str(c.fragment));
        // Construction from a text parses it the same way.
        EXPECT_EQ(Str(Uri(String(c.input)).Path()), Str(c.path));
    }
}

TEST(ObxUri, FailedParseClearsEarlierComponents) {
    Uri uri(String(u"http://user@host:80/p?q#f"));
    ASSERT_TRUE(uri.HasValidScheme());
    EXPECT_FALSE(uri.Parse(u"host:80"));
    EXPECT_EQ(Str(uri.Text()), "host:80");
    EXPECT_TRUE(uri.Scheme().IsEmpty());
    EXPECT_TRUE(uri.Authority().IsEmpty());
    EXPECT_TRUE(uri.UserInfo().IsEmpty());
    EXPECT_TRUE(uri.Host().IsEmpty());
    EXPECT_EQ(uri.Port(), -1);
    EXPECT_TRUE(uri.Path().IsEmpty());
    EXPECT_TRUE(uri.Query().IsEmpty());
    EXPECT_TRUE(uri.Fragment().IsEmpty());
}

TEST(ObxUri, IsValidScheme) {
    struct Case {
        const char16_t* scheme;
        bool valid;
    };
    const Case cases[] = {
        {u"http", true}, {u"h", true},    {u"svn+ssh", true},       {u"a.b-c", true},
        {u"", false},    {u"1ab", false}, {u"+a", false},           {u"a b", false},
        {u"a_b", false}, {u"a/b", false}, {u"\u00E9t\u00E9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.scheme));
        EXPECT_EQ(Uri::IsValidScheme(c.scheme), c.valid);
    }
}

TEST(ObxUri, RequestText) {
    struct Case {
        const char16_t* input;
        const char16_t* request;
    };
    const Case cases[] = {
        {u"http://h/dir/p.html?a=1#frag", u"http://h/dir/p.html?a=1"},
        {u"http://h/p#frag", u"http://h/p"},
        {u"HTTP://User@H:81/p?", u"http://User@H:81/p"},
        {u"https://h", u"https://h"},
        {u"mailto:x@y.z", u"mailto://x@y.z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.input));
        EXPECT_EQ(Str(Uri(String(c.input)).RequestText()), Str(c.request));
    }
}

TEST(ObxUri, Resolve) {
    struct Case {
        const char16_t* base;
        const char16_t* reference;
        const char16_t* expected;
    };
    const Case cases[] = {
        // A relative file name replaces the base's file name.
        {u"http://h/dir/page.html", u"other.html", u"http://h/dir/other.html"},
        // A reference beginning with "/" replaces the whole path.
        {u"http://h/dir/page.html", u"/root/x.html", u"http://h/root/x.html"},
        // Against an empty path only scheme and authority remain.
        {u"http://h", u"x.html", u"http://h"},
        {u"http://h/dir/", u"x.html", u"http://h/dir/x.html"},
        // The base's query goes with a reference that has none.
        {u"http://h/dir/page.html?q=1", u"other.html", u"http://h/dir/other.html?q=1"},
        {u"http://h/dir/page.html?q=1", u"other.html?r=2", u"http://h/dir/other.html?r=2"},
        // So does its fragment.
        {u"http://h/a.html#sec", u"b.html", u"http://h/b.html#sec"},
        {u"http://h/a.html#sec", u"b.html#x", u"http://h/b.html#x"},
        // An inherited query goes before the reference's own fragment.
        {u"http://h/a.html?q#sec", u"b.html#x", u"http://h/b.html?q#x"},
        {u"http://h/a.html?q", u"/b.html#x", u"http://h/b.html?q#x"},
        // No reference: the base as it is.
        {u"http://h/a.html?q#f", u"", u"http://h/a.html?q#f"},
        // An absolute reference stands as it is; only a missing fragment is inherited.
        {u"http://h/dir/a", u"https://other/x", u"https://other/x"},
        {u"http://h/dir/a?q=1", u"https://other/x", u"https://other/x"},
        {u"http://h/dir/a#f", u"https://other/x", u"https://other/x#f"},
        // Dot segments are kept.
        {u"http://h/d/a", u"../b", u"http://h/d/../b"},
        {u"HTTP://H:81/d/a", u"b", u"http://H:81/d/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.base) + " + " + Str(c.reference));
        const Uri base{String(c.base)};
        const Uri resolved = Uri::Resolve(base, c.reference);
        EXPECT_EQ(Str(resolved.Text()), Str(c.expected));
        EXPECT_TRUE(resolved.HasValidScheme());
        // The constructor from a base and a reference does the same.
        EXPECT_EQ(Str(Uri(base, String(c.reference)).Text()), Str(c.expected));
    }
}

TEST(ObxUri, ResolvedRedirectKeepsComponents) {
    const Uri base{String(u"http://www.example.com/shop/item.html?id=7")};
    const Uri moved = Uri::Resolve(base, u"/new/item.html");
    EXPECT_EQ(Str(moved.Scheme()), "http");
    EXPECT_EQ(Str(moved.Host()), "www.example.com");
    EXPECT_EQ(Str(moved.Path()), "/new/item.html");
    EXPECT_EQ(Str(moved.Query()), "id=7");
    EXPECT_EQ(Str(moved.RequestText()), "http://www.example.com/new/item.html?id=7");
}

TEST(ObxUri, FromText) {
    struct Case {
        const char16_t* token;
        bool guess;
        bool valid;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"WWW.Example.com...", true, true, u"http://WWW.Example.com"},
        {u"ftp.example.com/pub", true, true, u"ftp://ftp.example.com/pub"},
        {u"FTP.example.com", true, true, u"ftp://FTP.example.com"},
        {u"www.example.com:8080/x", true, true, u"http://www.example.com:8080/x"},
        // Without guessing the parse of the token comes back as it is.
        {u"www.example.com", false, false, u"www.example.com"},
        {u"http://a.b/c.", false, true, u"http://a.b/c"},
        {u"  http://x.y \t", true, true, u"http://x.y"},
        // Characters that never occur in a token of a URI.
        {u"<http://x.y>", true, false, u""},
        {u"http://x.y/a|b", true, false, u""},
        // Nothing to guess from.
        {u"example.com", true, false, u""},
        {u"...", true, false, u""},
        {u"", true, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.token) + (c.guess ? " guess" : " no guess"));
        const Uri uri = Uri::FromText(c.token, c.guess);
        EXPECT_EQ(uri.HasValidScheme(), c.valid);
        EXPECT_EQ(Str(uri.Text()), Str(c.text));
    }
}

TEST(ObxUri, FindUrisInFreeText) {
    const String text(u"See http://a.com/x, www.b.org. and\tftp.c.net\nalso C:\\temp\\f.txt or "
                      u"mailto:x@y.z. At 12:30 nothing\u2003http://d.e\u00A0http://d.e");
    {
        SCOPED_TRACE("guessing");
        const std::vector<Uri> found = Uri::FindUris(text, true);
        const std::vector<std::string> expected = {
            "http://a.com/x,", // punctuation inside a token stays
            "http://www.b.org", "ftp://ftp.c.net", "C:\\temp\\f.txt",
            "mailto:x@y.z",     "http://d.e",      "http://d.e", // duplicates included
        };
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(Str(found[i].Text()), expected[i]) << i;
        EXPECT_EQ(Str(found[3].Scheme()), "c");
    }
    {
        SCOPED_TRACE("not guessing");
        const std::vector<Uri> found = Uri::FindUris(text, false);
        const std::vector<std::string> expected = {"http://a.com/x,", "C:\\temp\\f.txt",
                                                   "mailto:x@y.z", "http://d.e", "http://d.e"};
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(Str(found[i].Text()), expected[i]) << i;
    }
    EXPECT_TRUE(Uri::FindUris(u"", true).empty());
    EXPECT_TRUE(Uri::FindUris(u" \n\t ", true).empty());
    // A word that ends in a colon has a valid scheme and counts as a URI.
    ASSERT_EQ(Uri::FindUris(u"Note: read", false).size(), 1u);
}

TEST(ObxUri, ResolveAgainstABaseThatIsNoUri) {
    const Uri base{String(u"not a uri")};
    EXPECT_FALSE(Uri::Resolve(base, u"page.html").HasValidScheme());
    // An absolute reference does not need the base.
    EXPECT_EQ(Str(Uri::Resolve(base, u"http://h/p").Text()), "http://h/p");
    EXPECT_EQ(Str(Uri::Resolve(base, u"").Text()), "not a uri");
}
