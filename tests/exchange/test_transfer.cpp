/*
 * Tests CBookmarkTransfer, which moves bookmarks through clipboard and drag data held in
 * CTransferData, a map from format name to bytes. On the reading side, FirstKind picks one kind
 * from the formats present in a fixed order of preference, and CanPaste turns that kind into the
 * drop effects a target folder allows. Paste then handles the chosen kind. On the writing side,
 * CopyAsText and FillDataSource produce the data, and the private Item and Folder formats carry
 * whole bookmarks, with tags by name and styles by look, so another document can rebuild them.
 * URL, URI-list and file formats from other programs become new bookmarks named from their host,
 * and damaged or oversized input adds only a bounded number of entries.
 */
#include "exchange/TransferFormats.h"
#include "store/HighlightItem.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"
#include "test_favorites_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using TF = CBookmarkTransfer;

// One document's worth of model: a tree with its URL index, tags and styles.
struct TransferDoc : FavoritesTree {
    CTagManager tags;
    CHighlightManager highlights;
    // Built from the two managers declared before it, so they are constructed first.
    CBookmarkTransfer transfer{tags, highlights};

    // Clearing the styles makes the manager start empty, so style counts in the tests are exact.
    TransferDoc() { highlights.Clear(); }

    CHighlightItem* Style(const QString& name, quint32 back) {
        auto item = std::make_unique<CHighlightItem>(name);
        item->SetBackColor(back);
        return highlights.AddHighlight(std::move(item));
    }
    // Binds the tag list to this document's manager before parsing, so the tag ids belong to it.
    CBookmark* Tagged(const QString& name, const QString& url, const QString& tagText) {
        CBookmark* b = Add(root.get(), name, url);
        b->Tags.Manager = &tags;
        tags.AddTagsFromText(b->Tags, tagText);
        return b;
    }
};

// Builds data in which every named format holds the same bytes; the default "x" suits tests where
// only the format names matter.
CTransferData With(std::initializer_list<const char*> formats, QByteArray bytes = "x") {
    CTransferData data;
    for (const char* f : formats)
        data.Set(QString::fromLatin1(f), bytes);
    return data;
}

// Two file URIs with CRLF endings; a list made only of files is read as Files, not as an ordinary
// URI list.
const QByteArray kFileList = "file:///tmp/a.txt\r\nfile:///tmp/b\r\n";

// --- order of preference and drop effects ---

struct KindCase {
    std::vector<const char*> formats;
    QByteArray bytes;
    // Kind expected when the target is a list (FirstKind with false) and when it is a tree (true).
    TransferKind list;
    TransferKind tree;
    quint32 effects; // of a folder that takes additions, for the list
};

TEST(TransferFormats, OrderOfPreferenceAndEffects) {
    using namespace TransferFormat;
    using K = TransferKind;
    // cm is the effect set for bookmarks and text, cl the set for URLs and URI lists; a file list
    // allows copy only.
    const quint32 cm = DropEffect::Copy | DropEffect::Move;
    const quint32 cl = DropEffect::Copy | DropEffect::Link;
    // The Folder format counts only in a tree: with Item also present the list falls back to
    // Bookmarks, and alone it gives the list nothing.
    const std::vector<KindCase> cases = {
        {{}, "x", K::None, K::None, DropEffect::None},
        {{PlainText, Item, MozUrl}, "x", K::Bookmarks, K::Bookmarks, cm},
        {{Folder, Item}, "x", K::Bookmarks, K::Folder, cm},
        {{Folder}, "x", K::None, K::Folder, DropEffect::None},
        {{Utf8Text, NetscapeUrl}, "x", K::Url, K::Url, cl},
        {{MozUrl, UriList}, "x", K::Url, K::Url, cl},
        {{UriList, PlainText}, "http://a/\r\n", K::UriList, K::UriList, cl},
        {{UriList, PlainText}, kFileList, K::Files, K::Files, DropEffect::Copy},
        // One entry that is not a file makes it an ordinary URI list.
        {{UriList}, "file:///tmp/a\r\nhttp://b/\r\n", K::UriList, K::UriList, cl},
        {{PlainText}, "x", K::Text, K::Text, cm},
        {{Utf8Text}, "x", K::Text, K::Text, cm},
        {{"image/png"}, "x", K::None, K::None, DropEffect::None},
    };
    FavoritesTree tree;
    // A folder with only the search-results capability, which does not take additions.
    CFolder readOnly(QStringLiteral("Search Results"));
    readOnly.Capabilities = FolderCaps::SearchResults;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const KindCase& c = cases[i];
        CTransferData data;
        for (const char* f : c.formats)
            data.Set(QString::fromLatin1(f), c.bytes);
        EXPECT_EQ(TF::FirstKind(data, false), c.list) << "case " << i;
        EXPECT_EQ(TF::FirstKind(data, true), c.tree) << "case " << i;
        // CanPaste on the root in list mode must give the effects column.
        EXPECT_EQ(TF::CanPaste(data, tree.root.get(), false), c.effects) << "case " << i;
        // A folder without the capability to add takes nothing.
        EXPECT_EQ(TF::CanPaste(data, &readOnly, true), DropEffect::None) << "case " << i;
    }
}

// --- writing ---

TEST(TransferFormats, CopyAsTextModes) {
    FavoritesTree t;
    // Name and URL full of markup characters, to show which modes escape them.
    CBookmark* a = t.Add(t.root.get(), "A <b> & \"c\"", "http://a.example/?x=1&y=<2>");
    // An empty URL, to show how each mode treats a bookmark without one.
    CBookmark* b = t.Add(t.root.get(), "Blank", "");
    const QList<CBookmark*> both{a, b};
    struct Case {
        int mode;
        QList<CBookmark*> bookmarks;
        QString text;
    };
    // Entries are joined with CRLF and no trailing break. In UrlText the empty URL of Blank leaves
    // an empty last line, UrlAndName gives the name alone when the URL is empty, and HtmlLink
    // escapes the name but writes the URL into href unchanged.
    const std::vector<Case> cases = {
        {TF::UrlText, both, "http://a.example/?x=1&y=<2>\r\n"},
        {TF::NameText, both, "A <b> & \"c\"\r\nBlank"},
        {TF::UrlAndName, both, "http://a.example/?x=1&y=<2> A <b> & \"c\"\r\nBlank"},
        {TF::UrlAndName, {b}, "Blank"},
        {TF::HtmlLink,
         {a},
         "<a href=\"http://a.example/?x=1&y=<2>\">A &lt;b&gt; &amp; &quot;c&quot;</a>"},
        {TF::NameText, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TF::CopyAsText(c.bookmarks, c.mode), c.text) << "mode " << c.mode;
}

TEST(TransferFormats, ThreeBookmarksOfferTheFirstUrlAndThreeLines) {
    TransferDoc d;
    QList<CBookmark*> three{d.Add(d.root.get(), "One", "http://one/"),
                            d.Add(d.root.get(), "Two", "http://two/"),
                            d.Add(d.root.get(), "Three", "http://three/")};
    const CTransferData data = d.transfer.FillDataSource(three);
    // The Netscape and Mozilla URL formats carry only the first bookmark, as its URL and name
    // separated by LF.
    EXPECT_EQ(data.Get(TransferFormat::NetscapeUrl), QByteArray("http://one/\nOne"));
    const QByteArray moz = data.Get(TransferFormat::MozUrl);
    // MozUrl holds UTF-16, so its bytes are read back two per character.
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
        QStringLiteral("http://one/\nOne"));
    // The text formats list every URL joined by CRLF with no trailing break.
    EXPECT_EQ(data.Get(TransferFormat::PlainText), "http://one/\r\nhttp://two/\r\nhttp://three/");
    EXPECT_EQ(data.Get(TransferFormat::Utf8Text), data.Get(TransferFormat::PlainText));
    EXPECT_TRUE(data.Has(TransferFormat::Item));
    // No URI list is offered for bookmarks copied this way.
    EXPECT_FALSE(data.Has(TransferFormat::UriList));
    // An empty selection gives empty data.
    EXPECT_TRUE(d.transfer.FillDataSource({}).IsEmpty());
}

// --- the private formats ---

TEST(TransferFormats, BookmarksKeepTagsByNameAndStylesByLookInAnotherDocument) {
    TransferDoc from;
    // A tag no bookmark uses; it must not be carried into the other document.
    from.tags.CreateTag(QStringLiteral("unused"));
    CHighlightItem* red = from.Style(QStringLiteral("Red"), CHighlightItem::Rgb(255, 0, 0));
    CHighlightItem* blue = from.Style(QStringLiteral("Blue"), CHighlightItem::Rgb(0, 0, 255));
    CBookmark* a =
        from.Tagged(QStringLiteral("A"), QStringLiteral("http://a/"), QStringLiteral("news tech"));
    a->Highlight = blue->Id;
    a->Rating = 7;
    a->Notes = QStringLiteral("notes");
    CBookmark* b =
        from.Tagged(QStringLiteral("B"), QStringLiteral("http://b/"), QStringLiteral("tech"));
    b->Highlight = red->Id;
    const CTransferData data = from.transfer.FillDataSource({a, b});

    TransferDoc to;
    to.tags.CreateTag(QStringLiteral("other"));
    // Same name as tech but a different case and id, to show tags are matched by name regardless
    // of case.
    const qint32 techHere = to.tags.CreateTag(QStringLiteral("Tech"))->Id;
    // Blue with the same name and colour as the source's, so it matches; Red has no match and must
    // be added.
    CHighlightItem* blueHere = to.Style(QStringLiteral("Blue"), CHighlightItem::Rgb(0, 0, 255));
    to.Add(to.root.get(), "X", "http://x/");
    to.Add(to.root.get(), "Y", "http://y/");

    // Inserting at position 1 puts the pasted bookmarks between X and Y.
    const CTransferResult r = to.transfer.Paste(data, *to.root, 1);
    ASSERT_TRUE(r.Added);
    EXPECT_EQ(r.Kind, TransferKind::Bookmarks);
    EXPECT_EQ(r.FirstIndex, 1);
    EXPECT_EQ(to.Names(to.root.get()), (QStringList{"X", "A", "B", "Y"}));
    const CBookmark* a2 = to.root->Bookmarks[1];
    const CBookmark* b2 = to.root->Bookmarks[2];
    EXPECT_EQ(a2->Parent, to.root.get());
    // CustomOrder takes each bookmark's inserted index, 1 and 2.
    EXPECT_EQ(a2->CustomOrder, 1);
    EXPECT_EQ(b2->CustomOrder, 2);
    EXPECT_EQ(a2->Rating, 7);
    EXPECT_EQ(a2->Notes, QStringLiteral("notes"));
    // "tech" exists here (another id, another case); "news" is created.
    ASSERT_NE(to.tags.FindByName(QStringLiteral("news")), nullptr);
    // news is created in the receiving manager and tech resolves to the existing Tech id, with the
    // ids in source order.
    EXPECT_EQ(a2->Tags.Ids,
              (QList<qint32>{to.tags.FindByName(QStringLiteral("news"))->Id, techHere}));
    EXPECT_EQ(a2->Tags.Manager, &to.tags);
    EXPECT_EQ(a2->TagsText(), QStringLiteral("news Tech"));
    EXPECT_EQ(to.tags.FindByName(QStringLiteral("unused")), nullptr);
    // Blue matches the style here (same name and look); red is added.
    EXPECT_EQ(a2->Highlight, blueHere->Id);
    ASSERT_EQ(to.highlights.Count(), 2);
    // The added Red is appended after Blue, at index 1, with the same look as the source's.
    EXPECT_EQ(b2->Highlight, to.highlights.At(1)->Id);
    EXPECT_TRUE(to.highlights.At(1)->SameAs(*red));
    // In the URL index of the receiving tree.
    EXPECT_TRUE(to.urls.IsBookmarked(QStringLiteral("http://a/"), true));
    EXPECT_TRUE(to.urls.Contains(b2));
}

TEST(TransferFormats, PositionsClampAndAppend) {
    TransferDoc from;
    const CTransferData data =
        from.transfer.FillDataSource({from.Add(from.root.get(), "N", "http://n/")});
    TransferDoc to;
    to.Add(to.root.get(), "X", "http://x/");
    // Three pastes: -1 and 99 both append and 0 inserts at the front, so [X] becomes [X,N], then
    // [X,N,N], then [N,X,N,N].
    for (const qsizetype position : {qsizetype(-1), qsizetype(99), qsizetype(0)})
        EXPECT_TRUE(to.transfer.Paste(data, *to.root, position).Added);
    EXPECT_EQ(to.Names(to.root.get()), (QStringList{"N", "X", "N", "N"}));
    // The URL index keeps all three bookmarks with the same URL.
    EXPECT_EQ(to.urls.Lookup(QStringLiteral("http://n/"))->size(), 3);
}

TEST(TransferFormats, FolderFormatCarriesTheSubtree) {
    FavoritesTree t;
    CFolder* top = t.Sub(t.root.get(), "Top");
    // An arbitrary style id; the folder format copies it without looking it up.
    top->Highlight = 3;
    t.Add(top, "A", "http://a/");
    CFolder* inner = t.Sub(top, "Inner");
    t.Add(inner, "B", "http://b/");
    const CTransferData data = CBookmarkTransfer::FolderData(*top);
    ASSERT_TRUE(data.Has(TransferFormat::Folder));
    EXPECT_FALSE(data.Has(TransferFormat::Item));
    // ReadFolder returns a new detached tree: its top has no parent, and each inner folder points
    // to its copied parent.
    std::unique_ptr<CFolder> copy = CBookmarkTransfer::ReadFolder(data.Get(TransferFormat::Folder));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name, QStringLiteral("Top"));
    EXPECT_EQ(copy->Highlight, 3); // untranslated
    EXPECT_EQ(copy->Parent, nullptr);
    EXPECT_EQ(t.Names(copy.get()), QStringList{"A"});
    ASSERT_EQ(copy->Folders.size(), 1);
    EXPECT_EQ(copy->Folders[0]->Parent, copy.get());
    EXPECT_EQ(t.Names(copy->Folders[0]), QStringList{"B"});
    // The bookmarks are new objects, not the originals.
    EXPECT_NE(copy->Folders[0]->Bookmarks[0], inner->Bookmarks[0]);
}

// Every cut of valid data, and bytes changed one at a time, read without harm; only whole
// bookmarks are added.
TEST(TransferFormats, DamagedPrivateDataAddsNoMoreThanItHolds) {
    TransferDoc from;
    from.Style(QStringLiteral("Red"), CHighlightItem::Rgb(255, 0, 0));
    QList<CBookmark*> two{
        from.Tagged(QStringLiteral("A"), QStringLiteral("http://a/"), QStringLiteral("x y")),
        from.Tagged(QStringLiteral("B"), QStringLiteral("http://b/"), QStringLiteral("y"))};
    two[0]->Highlight = from.highlights.At(0)->Id;
    // WriteItems and WriteFolder give the raw private bytes, so every cut and change can be fed
    // straight to the readers.
    const QByteArray items = from.transfer.WriteItems(two);
    const QByteArray folder = CBookmarkTransfer::WriteFolder(*from.root);
    // Every strict prefix of the items adds at most the two bookmarks it holds, and Added reports
    // exactly whether any was added.
    for (qsizetype n = 0; n < items.size(); ++n) {
        TransferDoc to;
        const CTransferResult r = to.transfer.ReadItems(items.left(n), *to.root, -1);
        EXPECT_LE(to.root->Bookmarks.size(), 2);
        EXPECT_EQ(r.Added, !to.root->Bookmarks.isEmpty());
    }
    // Every strict prefix of the folder bytes is rejected whole, with no partial folder returned.
    for (qsizetype n = 0; n < folder.size(); ++n)
        EXPECT_EQ(CBookmarkTransfer::ReadFolder(folder.left(n)), nullptr) << n;
    for (qsizetype n = 0; n < items.size(); ++n) {
        QByteArray changed = items;
        // XOR with 0xA5 flips four bits of one byte at a time; whatever is added must still hang
        // from the root.
        changed[n] = char(changed[n] ^ 0xA5);
        TransferDoc to;
        to.transfer.ReadItems(changed, *to.root, 0);
        for (const CBookmark* b : to.root->Bookmarks)
            EXPECT_EQ(b->Parent, to.root.get());
    }
    TransferDoc to;
    // A count of -1 and empty data both add nothing.
    EXPECT_FALSE(to.transfer.ReadItems(QByteArray("\xff\xff\xff\xff", 4), *to.root, 0).Added);
    EXPECT_FALSE(to.transfer.ReadItems(QByteArray(), *to.root, 0).Added);
    EXPECT_TRUE(to.root->Bookmarks.isEmpty());
}

// --- other programs' formats ---

TEST(TransferFormats, NameFromUrl) {
    // The URL itself comes back when no name can be taken, as for localhost, mailto and an empty
    // label.
    const std::vector<std::pair<QString, QString>> cases = {
        {"http://www.example.com/", "example"},
        {"https://example.org", "example"},
        {"http://a.b.c.d/", "b"},
        {"http://localhost/", "http://localhost/"},
        {"mailto:someone", "mailto:someone"},
        {"http://example.com/page.html", "com/page"}, // dots of the path count too
        {"http://.y/", "http://.y/"},                 // an empty label names nothing
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(CBookmarkTransfer::NameFromUrl(url), name) << url.toStdString();
}

TEST(TransferFormats, UrlFormatsMakeOneBookmarkNamedAfterTheHost) {
    struct Case {
        const char* format;
        QByteArray bytes;
        QString url;
        QString name;
    };
    // The Mozilla format is UTF-16: each ASCII character becomes its byte plus a zero, and two
    // zero bytes end it.
    QByteArray moz;
    for (const QChar c : QStringLiteral("http://www.wikipedia.org/wiki\nTitle"))
        moz.append(char(c.unicode())).append('\0');
    moz.append('\0').append('\0');
    // The title lines are not used: ReadUrl names the bookmark from the host with its first letter
    // capitalised. The third case passes 14 bytes, so the literal's terminating zero is part of
    // the data and must be dropped.
    const std::vector<Case> cases = {
        {TransferFormat::MozUrl, moz, "http://www.wikipedia.org/wiki", "Wikipedia"},
        {TransferFormat::NetscapeUrl, "https://news.example.com/a\r\nNews",
         "https://news.example.com/a", "Example"},
        {TransferFormat::NetscapeUrl, QByteArray("http://x.org/", 14), "http://x.org/", "X"},
    };
    for (const Case& c : cases) {
        FavoritesTree t;
        // An existing bookmark makes the new one land at index 1, so ReadUrl appends.
        t.Add(t.root.get(), "Old", "http://old/");
        CTransferData data;
        data.Set(QString::fromLatin1(c.format), c.bytes);
        const CTransferResult r = CBookmarkTransfer::ReadUrl(data, *t.root);
        ASSERT_TRUE(r.Added) << c.format;
        EXPECT_EQ(r.FirstIndex, 1);
        ASSERT_EQ(t.root->Bookmarks.size(), 2);
        EXPECT_EQ(t.root->Bookmarks[1]->Url(), c.url);
        EXPECT_EQ(t.root->Bookmarks[1]->Name, c.name);
        EXPECT_TRUE(t.urls.Contains(t.root->Bookmarks[1]));
    }
}

TEST(TransferFormats, UriListSkipsCommentsInEitherEncoding) {
    // Lines starting with # and blank lines are skipped, including a comment that holds a URL.
    const QString text = QStringLiteral("# from a browser\r\nhttp://one.example.com/\r\n\r\n"
                                        "#http://not/\r\nhttps://two.org/x\r\n");
    // The same text as UTF-16 with a byte order mark, and below without it, must give the same
    // bookmarks.
    QByteArray utf16("\xff\xfe", 2);
    for (const QChar c : text)
        utf16.append(char(c.unicode())).append('\0');
    for (const QByteArray& bytes : {text.toUtf8(), utf16, utf16.mid(2)}) {
        FavoritesTree t;
        CTransferData data;
        data.Set(TransferFormat::UriList, bytes);
        const CTransferResult r = CBookmarkTransfer::ReadUriList(bytes, *t.root);
        EXPECT_TRUE(r.Added);
        EXPECT_EQ(r.FirstIndex, 0);
        EXPECT_EQ(t.Names(t.root.get()), (QStringList{"Example", "Two"}));
        EXPECT_EQ(t.root->Bookmarks[1]->Url(), QStringLiteral("https://two.org/x"));
    }
}

// A list of any length is read only as far as the limit: its first entries in order, and
// whether more follow; one over the most entries is cut there when pasted.
TEST(TransferFormats, LongUriListsAreReadUpToTheLimit) {
    // About 50 MB: far more entries than are ever taken.
    const QByteArray line = "http://www.a-rather-long-host-name.example.org/" +
                            QByteArray(60, 'p') + "/index.html?query=1\r\n";
    // The single line is repeated until the list passes 50 MB.
    QByteArray big = "# many\r\n";
    big.reserve(50 * 1024 * 1024 + line.size());
    while (big.size() < 50 * 1024 * 1024)
        big += line;
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype limit;
        qsizetype entries;
        bool more;
    };
    // Comments and blank lines are not entries, and LF endings work as well as CRLF. more is set
    // only when an entry follows the last one taken, so exactly limit entries give false, and -1
    // means no limit.
    const Case cases[] = {
        {"no limit", "a\r\n#c\r\n\r\nb\nc", -1, 3, false},
        {"just the limit", "a\r\n#c\r\nb\r\n\r\n", 2, 2, false},
        {"one over", "a\r\nb\r\nc\r\n", 2, 2, true},
        {"empty", "", 5, 0, false},
        {"50 MB", big, TF::kMaxListedUrls, TF::kMaxListedUrls, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // more starts as the opposite of the expected value, so the check fails unless the call
        // sets it.
        bool more = !c.more;
        const QStringList entries = TF::UriListEntries(c.bytes, c.limit, &more);
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_EQ(more, c.more);
        CTransferData data;
        data.Set(TransferFormat::UriList, c.bytes);
        more = !c.more;
        // ListedUrls over the same data must give the same entries in the same order.
        const std::vector<TF::SListedUrl> listed = TF::ListedUrls(data, c.limit, &more);
        ASSERT_EQ(qsizetype(listed.size()), c.entries);
        EXPECT_EQ(more, c.more);
        for (qsizetype i = 0; i < c.entries; ++i)
            EXPECT_EQ(listed[std::size_t(i)].Url, entries[i]);
    }
    // Pasted, the 50 MB list adds its first entries only.
    TransferDoc d;
    CTransferData data;
    data.Set(TransferFormat::UriList, big);
    // Still an ordinary URI list, since its entries are not files.
    EXPECT_EQ(TF::FirstKind(data, false), TransferKind::UriList);
    const CTransferResult r = d.transfer.Paste(data, *d.root, -1);
    EXPECT_EQ(r.Kind, TransferKind::UriList);
    EXPECT_TRUE(r.Added);
    EXPECT_EQ(d.root->Bookmarks.size(), TF::kMaxListedUrls);
    // Named from the host with its first letter capitalised.
    EXPECT_EQ(d.root->Bookmarks.first()->Name, QStringLiteral("A-rather-long-host-name"));
    // Releases the 50 MB before the next list is built.
    big.clear();
    FavoritesTree t;
    QByteArray over;
    // kMaxListedUrls + 1 entries, one over the limit.
    for (qsizetype i = 0; i <= TF::kMaxListedUrls; ++i)
        over += "http://h" + QByteArray::number(i) + ".example.org/\n";
    EXPECT_TRUE(TF::ReadUriList(over, *t.root).Added);
    EXPECT_EQ(t.root->Bookmarks.size(), TF::kMaxListedUrls);
    // The last entry kept is number kMaxListedUrls - 1 counting from 0, so only the extra last one
    // is cut.
    EXPECT_EQ(t.root->Bookmarks.last()->Url(),
              QStringLiteral("http://h%1.example.org/").arg(TF::kMaxListedUrls - 1));
}

TEST(TransferFormats, DroppedFilesAndShortcuts) {
    QTemporaryDir dir;
    // A directory whose name has an extension: the bookmark is named "My Folder", without it.
    const QString folder = dir.filePath(QStringLiteral("My Folder.d"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shortcut = dir.filePath(QStringLiteral("Site.url"));
    {
        QFile f(shortcut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An Internet shortcut file: its URL= line gives the bookmark's URL instead of the file's
        // own.
        f.write("[InternetShortcut]\r\nURL=http://site.example/\r\n");
    }
    const QString plain = dir.filePath(QStringLiteral("notes.tar.gz"));
    // An empty file with two extensions: only the last is dropped, giving "notes.tar".
    QFile(plain).open(QIODevice::WriteOnly);
    const QByteArray list = (QUrl::fromLocalFile(folder).toEncoded() + "\r\n" +
                             QUrl::fromLocalFile(shortcut).toEncoded() + "\r\n" +
                             QUrl::fromLocalFile(plain).toEncoded() + "\r\n");
    CTransferData data;
    data.Set(TransferFormat::UriList, list);
    // Plain text is present too, but the file list takes precedence.
    data.Set(TransferFormat::PlainText, "ignored");
    TransferDoc d;
    const CTransferResult r = d.transfer.Paste(data, *d.root, 0);
    EXPECT_EQ(r.Kind, TransferKind::Files);
    ASSERT_TRUE(r.Added);
    EXPECT_EQ(d.Names(d.root.get()), (QStringList{"My Folder", "Site", "notes.tar"}));
    // The folder is bookmarked by its own file URL, fully encoded.
    EXPECT_EQ(d.root->Bookmarks[0]->Url(),
              QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
    EXPECT_EQ(d.root->Bookmarks[1]->Url(), QStringLiteral("http://site.example/"));
    EXPECT_TRUE(d.root->Bookmarks[2]->Url().startsWith(QStringLiteral("file:///")));
}

TEST(TransferFormats, TextIsHandedBackNotAdded) {
    TransferDoc d;
    // Text is not turned into bookmarks even when it contains a URL; Paste returns it in Text for
    // the caller to handle.
    const CTransferResult r =
        d.transfer.Paste(With({TransferFormat::PlainText}, "see http://x.org/ now"), *d.root, 0);
    EXPECT_FALSE(r.Added);
    EXPECT_EQ(r.Kind, TransferKind::Text);
    EXPECT_EQ(r.Text, QStringLiteral("see http://x.org/ now"));
    EXPECT_TRUE(d.root->Bookmarks.isEmpty());
}

} // namespace
