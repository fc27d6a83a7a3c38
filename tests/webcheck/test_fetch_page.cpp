// Reading a fetched page: character set detection, code pages, the two decoding passes,
// trimming and the title and description.

#include "webcheck/CodePage.h"
#include "webcheck/WebPageFetcher.h"

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const char* data) {
    return QByteArray(data);
}

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

TEST(CodePageTest, EveryCharsetNameSelectsItsCodePageAndConverts) {
    struct Case {
        const char* name;
        int codePage;
    };
    const Case cases[] = {
        {"cp866", 866},         {"windows-874", 874},   {"shift_jis", 932},
        {"gb2312", 936},        {"big5", 950},          {"windows-1250", 1250},
        {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
        {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
        {"windows-1257", 1257}, {"windows-1258", 1258}, {"us-ascii", 20127},
        {"iso-8859-1", 28591},  {"iso-8859-2", 28592},  {"iso-8859-3", 28593},
        {"iso-8859-4", 28594},  {"iso-8859-5", 28595},  {"iso-8859-6", 28596},
        {"iso-8859-7", 28597},  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
        {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"iso-8859-8-i", 38598},
        {"iso-2022-jp", 50222}, {"iso-2022-kr", 50225}, {"utf-7", 65000},
        {"utf-8", 65001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodePage::FromCharsetName(QString::fromLatin1(c.name)), c.codePage);
        EXPECT_EQ(CodePage::FromCharsetName(QString::fromLatin1(c.name).toUpper()), c.codePage);
        QString text;
        ASSERT_TRUE(CodePage::ToUtf16(QByteArray("Ab1", 4), c.codePage, text));
        EXPECT_EQ(text, QString(QStringLiteral("Ab1")) + QChar(0));
    }
}

TEST(CodePageTest, NamesOutsideTheTableSelectNothing) {
    for (const char* name : {"", "utf8", "latin1", "iso-8859-10", "iso-8859-16", "windows-1259",
                             "koi8-r", "euc-jp", "utf-16", " utf-8", "utf-8 "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CodePage::FromCharsetName(QString::fromLatin1(name)), 0);
    }
    QString text = QStringLiteral("left over");
    EXPECT_FALSE(CodePage::ToUtf16(QByteArray("A"), 1252 + 1000, text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(CodePageTest, ConvertsTheBytesOfEachCodePage) {
    struct Case {
        int codePage;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {1251, Bytes("\xCF\xF0\xE8\xE2\xE5\xF2"), U(u"Привет")},
        {28591, Bytes("Caf\xE9"), U(u"Café")},
        {28605, Bytes("\xA4"), U(u"€")},
        {65001,
         Bytes("Gr\xC3\xBC\xC3\x9F"
               "e \xF0\x9F\x98\x80"),
         U(u"Grüße 😀")},
        {932, Bytes("\x93\xFA\x96\x7B\x8C\xEA\x95\x5C"), U(u"日本語表")},
        {936, Bytes("\xD6\xD0\xCE\xC4"), U(u"中文")},
        {950, Bytes("\xA4\xA4\xA4\xE5"), U(u"中文")},
        {866, Bytes("\x8F\xE0\xA8"), U(u"При")},
        {50222, Bytes("\x1B$BF|K\\\x1B(B"), U(u"日本")},
        {65000, Bytes("Hi Mom -+Jjo--!"), U(u"Hi Mom -☺-!")},
        {38598, Bytes("\xF9\xE5\xEC\xE5\xED"), U(u"שולום")},
        // Bytes that do not belong to the code page give U+FFFD each, and the rest goes on.
        {20127, Bytes("a\xE9z"), U(u"a\uFFFDz")},
        {65001, Bytes("a\xFF\xFEz"), U(u"a\uFFFD\uFFFDz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        QString text;
        ASSERT_TRUE(CodePage::ToUtf16(c.bytes, c.codePage, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(CodePageTest, AnsiBytesWidenThroughWindows1252) {
    EXPECT_EQ(CodePage::AnsiChar(0x95), QChar(0x2022));
    EXPECT_EQ(CodePage::AnsiChar(0x80), QChar(0x20AC));
    EXPECT_EQ(CodePage::AnsiChar(0x99), QChar(0x2122));
    EXPECT_EQ(CodePage::AnsiChar(0xA9), QChar(0x00A9));
    EXPECT_EQ(CodePage::AnsiChar(0x41), QChar(u'A'));
}

TEST(WebPageFetcherTest, DetectsTheCharacterSetFromTheFirstBytes) {
    const QByteArray padding(1100, ' ');
    struct Case {
        const char* what;
        QByteArray page;
        const char* charset;
    };
    const Case cases[] = {
        {"quoted meta charset", "<html><head><meta charset=\"utf-8\">", "utf-8"},
        {"content type in capitals",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">",
         "ISO-8859-1"},
        {"apostrophes", "<meta charset='windows-1251'>", "windows-1251"},
        {"CHARSET in capitals", "<META CHARSET=\"shift_jis\">", "shift_jis"},
        {"unquoted name ends at the tag", "<meta charset=utf-8><title>x</title>", "utf-8"},
        {"unquoted name ends at white space", "<meta charset=utf-8 />", "utf-8"},
        {"unknown name is taken as it is", "<meta charset=\"klingon-1\">", "klingon-1"},
        {"empty name falls back to the doctype", "<!DOCTYPE html><meta charset=\"\">", "utf-8"},
        {"html5 doctype", "<!DOCTYPE html><html>", "utf-8"},
        {"doctype in any case with white space", "<!doctype   HTML \n>", "utf-8"},
        {"html 4 doctype", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html>",
         "us-ascii"},
        {"doctype without the space", "<!DOCTYPEhtml>", "us-ascii"},
        {"no doctype", "<html><head><title>x</title>", "us-ascii"},
        {"charset past the first 1024 bytes",
         "<!DOCTYPE html>" + padding + "<meta charset=\"windows-1251\">", "utf-8"},
        {"charset and doctype past the first 1024 bytes",
         padding + "<!DOCTYPE html><meta charset=\"windows-1251\">", "us-ascii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CWebPageFetcher::DetectCharset(c.page), QString::fromLatin1(c.charset));
    }
}

TEST(WebPageFetcherTest, FirstPassDecodesNumbersAndTheShortNames) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {U(u"&#65;"), U(u"A")},
        {U(u"&#65"), U(u"A")},
        {U(u"&#65;;"), U(u"A;")},
        {U(u"&#65;&#66;C"), U(u"ABC")},
        {U(u"&#x41;"), U(u"A")},
        {U(u"&#x41"), U(u"A")},
        {U(u"&#X41;"), U(u"&#X41;")},
        {U(u"&#x1F600;"), QString(QChar(0xF600))},
        {U(u"&#x0x41;"), U(u"A")},
        {U(u"&# 65;"), U(u"A")},
        {U(u"&#+65;"), U(u"A")},
        {U(u"&#-65;"), QString(QChar(0xFFBF))},
        {U(u"&#0;"), U(u"&#0;")},
        {U(u"&#x;"), U(u"&#x;")},
        {U(u"&#;"), U(u"&#;")},
        {U(u"&#4294967295;"), U(u"&#4294967295;")},
        {U(u"&#99999999999;"), U(u"&#99999999999;")},
        {U(u"&#4294967294;"), QString(QChar(0xFFFE))},
        {U(u"&amp;"), U(u"&")},
        {U(u"&AMP;"), U(u"&")},
        {U(u"&Amp;"), U(u"&Amp;")},
        {U(u"&amp;lt;"), U(u"&lt;")},
        {U(u"&nbsp;x"), U(u" x")},
        {U(u"&quot;&QUOT"), U(u"\"\"")},
        {U(u"&apos;"), U(u"'")},
        {U(u"&apos;;"), U(u"';")},
        {U(u"&apos"), U(u"&apos")},
        {U(u"&Apos;"), U(u"&Apos;")},
        {U(u"&lt;&LT&gt;&GT"), U(u"<<>>")},
        {U(u"&ltx"), U(u"<x")},
        {U(u"&pound;"), U(u"£")},
        {U(u"&copy;"), U(u"©")},
        {U(u"&copy"), U(u"©")},
        {U(u"&bull;"), U(u"&bull;")},
        {U(u"&unknown;"), U(u"&unknown;")},
        {U(u"a & b"), U(u"a & b")},
        {U(u"&&amp;"), U(u"&&")},
        {U(u"end&"), U(u"end&")},
        {U(u"&#"), U(u"&#")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(CWebPageFetcher::DecodeReferences(c.in), c.out);
    }
}

TEST(WebPageFetcherTest, SecondPassReplacesItsNamesInOrder) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {U(u"&amp;&quot;&lt;&gt;"), U(u"&\"<>")},
        {U(u"&bull;&ndash;&mdash;"), U(u"\u2022\u2013\u2014")},
        {U(u"&copy;&reg;&trade;&sect;"), U(u"©®™§")},
        {U(u"&pound;&cent;&yen;&euro;"), U(u"£¢¥€")},
        // "&amp;" goes first, so what it leaves is replaced by the later names.
        {U(u"&amp;lt;"), U(u"<")},
        {U(u"&amp;euro;"), U(u"€")},
        {U(u"&bull"), U(u"&bull")},
        {U(u"&EURO;"), U(u"&EURO;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(CWebPageFetcher::ReplaceEntities(c.in), c.out);
    }
}

TEST(WebPageFetcherTest, CleaningDecodesTwiceAndTrims) {
    struct Case {
        QString raw;
        QString clean;
    };
    const Case cases[] = {
        {U(u"&amp;lt;"), U(u"<")},
        {U(u"&amp;amp;lt;"), U(u"<")},
        {U(u"  \t Two  words \r\n"), U(u"Two  words")},
        {U(u"\n\t  "), U(u"")},
        {U(u"&nbsp;&nbsp;"), U(u"")},
        {U(u"&#32;Name&#9;"), U(u"Name")},
        {U(u"\u00A0\u3000Name\u2003"), U(u"Name")},
        {U(u"A &ndash; B"), U(u"A \u2013 B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(CWebPageFetcher::Clean(c.raw), c.clean);
    }
}

TEST(WebPageFetcherTest, FindsTitleAndDescriptionOnlyInTheirExactForm) {
    struct Case {
        const char* what;
        QString page;
        QString title;
        QString description;
    };
    const Case cases[] = {
        {"plain", U(u"<title>T</title><meta name=\"description\" content=\"D\">"), U(u"T"),
         U(u"D")},
        {"any case", U(u"<TITLE>T</Title><META NAME=\"Description\" CONTENT=\"D\">"), U(u"T"),
         U(u"D")},
        {"first title wins", U(u"<title>One</title><title>Two</title>"), U(u"One"), U(u"")},
        {"title not closed", U(u"<title>Open"), U(u""), U(u"")},
        {"title with attributes", U(u"<title lang=en>T</title>"), U(u""), U(u"")},
        {"no title", U(u"<html><body>text</body>"), U(u""), U(u"")},
        {"description in single quotes", U(u"<meta name='description' content='D'>"), U(u""),
         U(u"")},
        {"content before name", U(u"<meta content=\"D\" name=\"description\">"), U(u""), U(u"")},
        {"two spaces", U(u"<meta name=\"description\"  content=\"D\">"), U(u""), U(u"")},
        {"description not closed", U(u"<meta name=\"description\" content=\"D"), U(u""), U(u"")},
        {"empty description", U(u"<meta name=\"description\" content=\"\">"), U(u""), U(u"")},
        {"title over lines", U(u"<title>\n  A\n  B\n</title>"), U(u"\n  A\n  B\n"), U(u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CWebPageFetcher::RawTitle(c.page), c.title);
        EXPECT_EQ(CWebPageFetcher::RawDescription(c.page), c.description);
    }
}

TEST(WebPageFetcherTest, ReadPageFailsForAnUnknownCharacterSet) {
    CWebPageFetcher fetcher;
    ASSERT_TRUE(fetcher.ReadPage("<title>First</title>"));
    EXPECT_EQ(fetcher.Title(), QStringLiteral("First"));
    EXPECT_FALSE(fetcher.ReadPage("<meta charset=\"x-unknown\"><title>Second</title>"));
    EXPECT_TRUE(fetcher.Title().isEmpty());
    EXPECT_TRUE(fetcher.Description().isEmpty());
}

TEST(WebPageFetcherTest, UserAgentNamesTheMakersHomePage) {
    EXPECT_EQ(WebUserAgent(CMakerHosts{}),
              QStringLiteral("Mozilla/5.0 (compatible; Tessel Bookmark Manager; ") +
                  CMakerHosts{}.homePage + QStringLiteral(")"));
    const CMakerHosts hosts =
        MakerHostsWith({{QStringLiteral("HomePage"), QStringLiteral("https://maker.test/")},
                        {QStringLiteral("UpdateServer"), QString()},
                        {QStringLiteral("Other"), QStringLiteral("x")}});
    EXPECT_EQ(WebUserAgent(hosts),
              QStringLiteral("Mozilla/5.0 (compatible; Tessel Bookmark Manager; "
                             "https://maker.test/)"));
    EXPECT_EQ(hosts.updateServer, CMakerHosts{}.updateServer);
    EXPECT_EQ(hosts.productPage, CMakerHosts{}.productPage);
}

} // namespace

TEST(WebPageFetcherTest, NameFromAddressIsHostAndPathReadable) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.example.com/", "example.com"},
        {"https://www.example.com", "example.com"},
        {"http://example.com/docs/getting%20started/?x=1#top", "example.com/docs/getting started"},
        {"https://de.wikipedia.org/wiki/M%C3%BCnchen", "de.wikipedia.org/wiki/München"},
        {"https://xn--r8jz45g.xn--zckzah/%E3%83%91%E3%82%B9?q=1", "例え.テスト/パス"},
        {"https://www.com/", "www.com"},
        {"  http://a.example/line%0Abreak  ", "a.example/line break"},
        {"http://user:secret@host.example:8080/a/", "host.example/a"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"not a url", "not a url"},
    };
    for (const auto& [url, name] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(CWebPageFetcher::NameFromAddress(QString::fromUtf8(url)).toStdString(), name);
    }
}
