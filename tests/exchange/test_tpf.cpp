/*
 * Tests CTpfExchange, which writes a bookmark tree to a binary file and reads one back into
 * another tree, using the document's tag and highlight managers to turn tags and styles into text
 * and back into matching objects. Each test builds an exporting TpfDoc, usually Source, and writes
 * it with ExportProprietaryFile or ExportBytes. The result is imported into a fresh TpfDoc whose
 * style list starts empty. Import reverses bookmark and folder order, merges into existing entries
 * by URL and folder name, and carries only some fields. Damaged, cut or foreign input must end in
 * UnexpectedFormat or a CArchiveException, never a crash, and keep whatever was read before the
 * failure.
 */
#include "exchange/Tpf.h"
#include "store/HighlightItem.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"
#include "store/archive/Archive.h"
#include "support/Fakes.h"
#include "test_favorites_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A bookmark tree with the tag list and styles a document would supply.
struct TpfDoc : FavoritesTree {
    CTagManager tags;
    CHighlightManager highlights;
    // Built from the two managers declared above it, so they are constructed before it.
    CTpfExchange tpf{tags, highlights};

    TpfDoc() { highlights.Clear(); } // no default styles: counts below are exact

    // Adds a named style with only a background colour and returns the manager's pointer to it,
    // whose Id bookmarks and folders then store in Highlight.
    CHighlightItem* Style(const QString& name, quint32 back) {
        auto item = std::make_unique<CHighlightItem>(name);
        item->SetBackColor(back);
        return highlights.AddHighlight(std::move(item));
    }
    // Builds a tag list bound to this document's manager from space-separated text such as "news
    // tech".
    CTags TagsFor(const QString& text) {
        CTags t(&tags);
        tags.AddTagsFromText(t, text);
        return t;
    }
};

// The exporting side: root {A, B, C, Sub1 {D}, Sub2}.
struct Source : TpfDoc {
    CHighlightItem* red;
    CHighlightItem* blue;
    Source() {
        // Two distinct styles, so the import can be checked to share one style between A and B and
        // another between Sub1 and D.
        red = Style("Red", CHighlightItem::Rgb(255, 0, 0));
        blue = Style("Blue", CHighlightItem::Rgb(0, 0, 255));
        CBookmark* a = Add(root.get(), "A", "http://a/");
        a->Description = "Beschreibung äöü";
        a->Comment = "comment\nline 2";
        a->Keyword = "kw";
        a->Notes = "notes";
        a->UserName = "user";
        // Password, custom text and security are set only so the round trip can show they are not
        // written.
        a->PasswordData = "secret";
        a->CustomTextData = "custom";
        a->Security = 3;
        a->Tags.Assign(TagsFor("news tech"));
        a->Visits = 7;
        a->Rating = 4;
        a->DateAdded = COleDateTime(2010, 1, 2, 3, 4, 5);
        a->LastVisit = COleDateTime(2011, 2, 3);
        // A null date, so import must keep its null status rather than turn it into a real date.
        a->CheckDate = COleDateTime(0.0, COleDateTime::null);
        a->Browser = 3;
        a->CheckScore = -2;
        a->TabCount = 5;
        a->CustomOrder = 2;
        // 0x100 lies outside the carried flag bits and must be dropped on import.
        a->Flags = CBookmark::ExcludeFromDeadLinkCheck | CBookmark::SubmitLogon | 0x100;
        a->Highlight = red->Id;
        CBookmark* b = Add(root.get(), "B", "http://b/");
        b->Highlight = red->Id;
        // The custom orders travel as stored values: A still has 2 after import, although its
        // position is reversed.
        b->CustomOrder = 1;
        CBookmark* c = Add(root.get(), "C", "http://c/");
        c->Highlight = 999; // unknown style: written as none
        c->CustomOrder = 0;
        CFolder* s1 = Sub(root.get(), "Sub1");
        s1->Comment = "first";
        s1->Expanded = false;
        s1->SortColumn = 6;
        s1->SortAscending = false;
        s1->Highlight = blue->Id;
        Add(s1, "D", "http://d/")->Highlight = blue->Id;
        Sub(root.get(), "Sub2");
    }
};

// Writes raw bytes under the temporary directory and returns the full path, so damaged files can
// be fed to ImportProprietaryFile.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    WriteTextFile(path, bytes);
    return path;
}

} // namespace

TEST(Tpf, RoundTripReversesOrderAndCarriesTheFields) {
    QTemporaryDir dir;
    Source src;
    const QString path = dir.filePath("out.tpf");
    ASSERT_EQ(src.tpf.ExportProprietaryFile(src.root.get(), path), CTpfExchange::Result::Ok);

    TpfDoc dst;
    ASSERT_EQ(dst.tpf.ImportProprietaryFile(dst.root.get(), path), CTpfExchange::Result::Ok);
    // Bookmarks and folders come back in reverse of the source order: A, B, C becomes C, B, A, so
    // A sits at index 2.
    EXPECT_EQ(FavoritesTree::Names(dst.root.get()), QStringList({"C", "B", "A"}));
    EXPECT_EQ(FavoritesTree::FolderNames(dst.root.get()), QStringList({"Sub2", "Sub1"}));

    const CBookmark* a = dst.root->Bookmarks[2];
    EXPECT_EQ(a->Url(), "http://a/");
    EXPECT_EQ(a->Description, "Beschreibung äöü");
    EXPECT_EQ(a->Comment, "comment\nline 2");
    EXPECT_EQ(a->Keyword, "kw");
    EXPECT_EQ(a->Notes, "notes");
    EXPECT_EQ(a->UserName, "user");
    EXPECT_EQ(a->Tags.Text(), "news tech");
    EXPECT_EQ(a->Visits, 7);
    EXPECT_EQ(a->Rating, 4);
    EXPECT_EQ(a->DateAdded, COleDateTime(2010, 1, 2, 3, 4, 5));
    EXPECT_EQ(a->LastVisit, COleDateTime(2011, 2, 3));
    EXPECT_EQ(a->CheckDate.GetStatus(), COleDateTime::null);
    EXPECT_EQ(a->Browser, 3);
    EXPECT_EQ(a->CheckScore, -2);
    EXPECT_EQ(a->TabCount, 5);
    EXPECT_EQ(a->CustomOrder, 2);
    // Only the three carried bits travel.
    EXPECT_EQ(a->Flags, quint32(CBookmark::ExcludeFromDeadLinkCheck | CBookmark::SubmitLogon));
    // Not carried: passwords, custom text, security.
    EXPECT_TRUE(a->PasswordData.isEmpty());
    EXPECT_TRUE(a->CustomTextData.isEmpty());
    // The source had 3; import leaves 1.
    EXPECT_EQ(a->Security, 1);
    // Bookmarks[0] is C, whose style id 999 matched no style when exporting.
    EXPECT_EQ(dst.root->Bookmarks[0]->Highlight, 0); // unknown style: none written

    // Folders[1] is Sub1 after the reversal.
    const CFolder* s1 = dst.root->Folders[1];
    EXPECT_EQ(s1->Comment, "first");
    EXPECT_FALSE(s1->Expanded);
    EXPECT_EQ(s1->SortColumn, 6);
    EXPECT_FALSE(s1->SortAscending);
    EXPECT_EQ(FavoritesTree::Names(s1), QStringList({"D"}));
    // Four bookmarks (A, B, C and D) and two folders (Sub1, Sub2); the root is not counted.
    EXPECT_EQ(dst.tpf.ImportedBookmarks(), 4);
    EXPECT_EQ(dst.tpf.CreatedFolders(), 2);
}

TEST(Tpf, FileStartsWithVersionFourAndTheLastBookmark) {
    TpfDoc doc;
    FavoritesTree::Add(doc.root.get(), "first", "http://1/");
    FavoritesTree::Add(doc.root.get(), "Z", "http://z/");
    const QByteArray bytes = doc.tpf.ExportBytes(doc.root.get());
    // The four bytes after the version are the bookmark count, the same field the bad-file cases
    // overwrite at index 4. The prefix ends with Z, the last bookmark added, because the file
    // writes the last one first.
    EXPECT_EQ(bytes.left(10), QByteArray("\x04\x00\x00\x00\x02\x00\x00\x00\x01Z", 10));
}

TEST(Tpf, ImportingTwiceDuplicatesNothingAndOverwritesFields) {
    QTemporaryDir dir;
    Source src;
    const QString path = dir.filePath("out.tpf");
    ASSERT_EQ(src.tpf.ExportProprietaryFile(src.root.get(), path), CTpfExchange::Result::Ok);

    TpfDoc dst;
    // Same URL as the source's A under another name: import must update this bookmark in place
    // instead of adding a second A.
    CBookmark* mine = FavoritesTree::Add(dst.root.get(), "Mine for A", "http://a/");
    mine->PasswordData = "kept";
    mine->Rating = 1;
    // SendPasswordAfterUserName is among the bits the file overwrites and is gone afterwards,
    // while 0x200 lies outside them and is kept.
    mine->Flags = 0x200 | CBookmark::SendPasswordAfterUserName;
    // Folder names match regardless of case, so SUB1 receives Sub1's fields and its bookmark D
    // while keeping its own name.
    CFolder* sub = FavoritesTree::Sub(dst.root.get(), "SUB1");
    sub->Expanded = true;
    // A second import of the same file must change nothing: no duplicate bookmarks, folders or
    // styles.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(dst.tpf.ImportProprietaryFile(dst.root.get(), path), CTpfExchange::Result::Ok);
        // The matched A keeps its place first; the new C and B follow in the file's reversed
        // order.
        EXPECT_EQ(FavoritesTree::Names(dst.root.get()), QStringList({"A", "C", "B"}));
        EXPECT_EQ(FavoritesTree::FolderNames(dst.root.get()), QStringList({"SUB1", "Sub2"}));
        EXPECT_EQ(FavoritesTree::Names(sub), QStringList({"D"}));
        // Red and Blue are created in the first round and matched in the second, so the count
        // stays two.
        EXPECT_EQ(dst.highlights.Count(), 2);
    }
    EXPECT_EQ(mine->Name, "A");
    EXPECT_EQ(mine->Rating, 4);
    // Fields the file does not carry keep their local values.
    EXPECT_EQ(mine->PasswordData, "kept");
    // Bits 0..2 from the file, other bits kept.
    EXPECT_EQ(mine->Flags,
              quint32(0x200 | CBookmark::ExcludeFromDeadLinkCheck | CBookmark::SubmitLogon));
    EXPECT_FALSE(sub->Expanded);
    EXPECT_EQ(sub->Comment, "first");
}

TEST(Tpf, TagTextMakesTagsAndCreatesUnknownNames) {
    TpfDoc src;
    FavoritesTree::Add(src.root.get(), "t", "http://t/")->Tags.Assign(src.TagsFor("alpha beta"));
    TpfDoc dst;
    // beta exists beforehand and must be reused; alpha is created, giving three tags together with
    // other.
    dst.tags.FindOrCreate("beta");
    dst.tags.FindOrCreate("other");
    dst.tpf.ImportBytes(dst.root.get(), src.tpf.ExportBytes(src.root.get()));
    const CBookmark* t = dst.root->Bookmarks[0];
    ASSERT_EQ(t->Tags.GetCount(), 2);
    EXPECT_EQ(t->Tags.Text(), "alpha beta");
    EXPECT_EQ(dst.tags.Tags().size(), 3u);
    // Tag ids refer to the importing manager, so beta resolves to the id it already had there.
    EXPECT_EQ(t->Tags.Ids[1], dst.tags.FindByName("beta")->Id);
}

TEST(Tpf, StylesMapToEqualStylesOrOneNewStylePerFileObject) {
    struct Case {
        const char* label;
        bool haveRed;  // the importing document has a style SameAs "Red"
        bool haveBlue; // ... and "Blue"
        int stylesAfter;
    };
    // The total is three in every case: Unrelated plus one Red and one Blue. Each is matched when
    // present and otherwise created once, however many bookmarks or folders refer to it.
    const Case cases[] = {
        {"both exist", true, true, 3},
        {"red new", false, true, 3},
        {"none exist", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Source src;
        TpfDoc dst;
        // A style that matches neither Red nor Blue, so it must never be chosen.
        dst.Style("Unrelated", CHighlightItem::Rgb(1, 2, 3));
        CHighlightItem* red =
            c.haveRed ? dst.Style("Red", CHighlightItem::Rgb(255, 0, 0)) : nullptr;
        CHighlightItem* blue =
            c.haveBlue ? dst.Style("Blue", CHighlightItem::Rgb(0, 0, 255)) : nullptr;
        dst.tpf.ImportBytes(dst.root.get(), src.tpf.ExportBytes(src.root.get()));
        EXPECT_EQ(dst.highlights.Count(), c.stylesAfter);
        const CBookmark* a = dst.root->Bookmarks[2];
        const CBookmark* b = dst.root->Bookmarks[1];
        // Both referred to the same style object in the file: one style for both.
        EXPECT_EQ(a->Highlight, b->Highlight);
        const CHighlightItem* used = dst.highlights.FindHighlight(a->Highlight);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(used->Name, "Red");
        EXPECT_EQ(used->BackColor, CHighlightItem::Rgb(255, 0, 0));
        // When a matching Red exists, the import reuses that object rather than creating an equal
        // one.
        if (red) {
            EXPECT_EQ(used, red);
        }
        const CFolder* s1 = dst.root->Folders[1];
        // Sub1 and its bookmark D both used Blue in the file, so they must share one style id
        // here.
        EXPECT_EQ(s1->Highlight, s1->Bookmarks[0]->Highlight);
        if (blue) {
            EXPECT_EQ(s1->Highlight, blue->Id);
        }
        EXPECT_EQ(dst.highlights.FindHighlight(s1->Highlight)->Name, "Blue");
    }
}

TEST(Tpf, ABookmarkWithoutStyleInTheFileKeepsItsHighlight) {
    TpfDoc src;
    FavoritesTree::Add(src.root.get(), "plain", "http://p/");
    TpfDoc dst;
    CHighlightItem* mine = dst.Style("Mine", 5);
    FavoritesTree::Add(dst.root.get(), "old", "http://p/")->Highlight = mine->Id;
    // The file's bookmark has no style, and that must not clear the style of the local bookmark
    // with the same URL.
    dst.tpf.ImportBytes(dst.root.get(), src.tpf.ExportBytes(src.root.get()));
    EXPECT_EQ(dst.root->Bookmarks[0]->Highlight, mine->Id);
}

TEST(Tpf, BadFilesShowUnexpectedFormatAndKeepWhatWasRead) {
    Source src;
    const QByteArray good = src.tpf.ExportBytes(src.root.get());
    // Only version 4 is accepted; changing the first byte to 3 must be rejected.
    QByteArray version3 = good;
    version3[0] = 3;
    // Version 4 followed by a count of -1.
    QByteArray negative("\x04\x00\x00\x00\xff\xff\xff\xff", 8);
    // The bookmark count claims more records than follow.
    QByteArray tooMany = good;
    tooMany[4] = 9;
    struct Case {
        const char* label;
        QByteArray bytes;
        QStringList namesRead;
    };
    // namesRead lists the names that must be in the tree after the failure. A cut inside the first
    // record still leaves C, and a cut a few bytes before the Sub2 name, the first folder written,
    // leaves all three root bookmarks.
    const Case cases[] = {
        {"version 3", version3, {}},
        {"empty file", QByteArray(), {}},
        {"text file", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", {}},
        {"negative count", negative, {}},
        {"cut inside the first record", good.left(20), {"C"}},
        {"cut before the folders", good.left(good.indexOf("Sub2") - 4), {"C", "B", "A"}},
        {"count too large", tooMany, {"C", "B", "A"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TpfDoc dst;
        const QString path = WriteFile(dir, "bad.tpf", c.bytes);
        // The prompter, scripted to answer Ok, records the single message shown for the failure.
        ScriptedPrompter prompter;
        prompter.Then(PromptAnswer::Ok);
        EXPECT_EQ(dst.tpf.ImportProprietaryFile(dst.root.get(), path, prompter),
                  CTpfExchange::Result::UnexpectedFormat);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].messageId, 61728);
        EXPECT_EQ(prompter.asked[0].text, "Unexpected file format.");
        QStringList names = FavoritesTree::Names(dst.root.get());
        // Only the leading names are compared when more were added, since records misread past the
        // real data may add further bookmarks.
        if (!c.namesRead.isEmpty() && c.namesRead.size() < names.size())
            names = names.mid(0, c.namesRead.size());
        EXPECT_EQ(names, c.namesRead);
    }
}

TEST(Tpf, DeepNestingIsAFormatErrorNotACrash) {
    TpfDoc src;
    CFolder* f = src.root.get();
    for (int i = 0; i < CTpfExchange::MaxDepth + 5; ++i)
        f = FavoritesTree::Sub(f, QString::number(i));
    const QByteArray bytes = src.tpf.ExportBytes(src.root.get());
    TpfDoc dst;
    // Export writes the whole nesting; import stops with an exception once it goes past MaxDepth.
    EXPECT_THROW(dst.tpf.ImportBytes(dst.root.get(), bytes), CArchiveException);
    // Folders built before the limit stay in the tree, MaxDepth + 1 of them.
    EXPECT_EQ(dst.root->CountFolders(), CTpfExchange::MaxDepth + 1);
}

TEST(Tpf, FilesThatCannotBeOpened) {
    QTemporaryDir dir;
    TpfDoc doc;
    FavoritesTree::Add(doc.root.get(), "x", "http://x/");
    EXPECT_EQ(doc.tpf.ImportProprietaryFile(doc.root.get(), dir.filePath("missing.tpf")),
              CTpfExchange::Result::CannotOpen);
    // The missing directories are not created, so the export cannot open its target.
    EXPECT_EQ(doc.tpf.ExportProprietaryFile(doc.root.get(), dir.filePath("no/such/dir/x.tpf")),
              CTpfExchange::Result::CannotOpen);
    // A directory in the way: nothing is written.
    QDir().mkpath(dir.filePath("taken.tpf"));
    EXPECT_EQ(doc.tpf.ExportProprietaryFile(doc.root.get(), dir.filePath("taken.tpf")),
              CTpfExchange::Result::CannotOpen);
    // The failed export leaves the directory in place.
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.tpf")).isDir());
}

TEST(Tpf, EveryDamagedByteEndsInAResultNotACrash) {
    Source src;
    const QByteArray good = src.tpf.ExportBytes(src.root.get());
    // Each byte is replaced in turn by each of these three values.
    const char fills[] = {'\x00', '\x7f', '\xff'};
    int failures = 0;
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (char fill : fills) {
            QByteArray bytes = good;
            bytes[i] = fill;
            TpfDoc dst;
            // A CArchiveException counts as a detected failure; any other exception or a crash
            // fails the test.
            try {
                dst.tpf.ImportBytes(dst.root.get(), bytes);
            } catch (const CArchiveException&) {
                ++failures;
            }
            // Each bookmark record takes dozens of bytes: a damaged count cannot make more.
            EXPECT_LE(dst.root->CountBookmarks(), good.size() / 40);
        }
    }
    // At least one damaged file must be detected, so the loop cannot pass just because import
    // ignores damage.
    EXPECT_GT(failures, 0);
}
