// The bookmark file as the document reads and writes it: round trips of every field, old
// layouts, back-references and damaged files.
#include "DocumentTestFiles.h"

#include "store/DocumentFile.h"
#include "store/DocumentJson.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace doctest;

namespace {

QByteArray DumpOf(const CBookmarkDocument& doc) {
    return DocumentJson::Dump(doc);
}

// The dump without the fields that tell where the document came from.
QByteArray ContentOf(const CBookmarkDocument& doc) {
    QByteArray dump = DumpOf(doc);
    for (const char* key : {"contentVersion", "headerVersion", "protected"}) {
        // Finds the first occurrence of the quoted key and deletes from its opening quote up to
        // the newline, keeping the indentation and the newline; a line like "protected": true,
        // leaves only its leading spaces, and a key absent from the dump is skipped.
        const qsizetype at = dump.indexOf(QByteArray("\"") + key + "\"");
        if (at >= 0)
            dump.remove(at, dump.indexOf('\n', at) - at);
    }
    return dump;
}

// True only when every part the loader fills is untouched: no roots, an empty trash, no indexed
// bookmarks, highlights, tags or saved searches, no current or preselected folder and no
// protection; the failure tests use it to show that a refused file leaves nothing behind.
bool IsEmpty(const CBookmarkDocument& doc) {
    return doc.Roots().isEmpty() && doc.Trash().Bookmarks.isEmpty() &&
           doc.Trash().Folders.isEmpty() && doc.Urls().GetBookmarkCount() == 0 &&
           doc.Highlights().Count() == 0 && doc.Tags().Count() == 0 &&
           doc.SavedSearches().GetCount() == 0 && !doc.CurrentFolder() &&
           !doc.PreselectedFolder() && !doc.IsProtected();
}

// Each test gets a fresh temporary directory that goes away with the fixture, so files written
// under the same name never carry over between tests.
class ModelFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ModelFileTest, EveryFieldRoundTripsAtEveryLevel) {
    CBookmarkDocument source;
    FillFullDocument(source);
    // Compression levels from stored (0) to strongest (9); every level must give back the same
    // content.
    for (int level : {0, 1, 5, 9}) {
        SCOPED_TRACE(level);
        const QString path = Path(QStringLiteral("full%1.tsb").arg(level));
        QString error;
        // A null password saves the file unprotected; the last argument is the compression level.
        ASSERT_TRUE(SaveBookmarkFile(path, nullptr, source, error, level)) << error.toStdString();
        CBookmarkDocument read;
        ASSERT_TRUE(LoadBookmarkFile(path, nullptr, read, error)) << error.toStdString();
        // ContentOf drops the version and protection lines, so this compares the data only; the
        // versions are checked on their own just below.
        EXPECT_EQ(ContentOf(read), ContentOf(source));
        EXPECT_EQ(read.LoadedContentVersion(), 17);
        EXPECT_EQ(read.LoadedHeaderVersion(), 4);
        // The model around the fields: parents, the index, the tag names, the references.
        CFolder* mine = read.FirstRoot()->Folders.first();
        EXPECT_EQ(read.CurrentFolder(), mine->Folders.first());
        EXPECT_EQ(read.PreselectedFolder(), mine);
        EXPECT_EQ(read.CurrentFolder()->Parent, mine);
        EXPECT_EQ(read.FirstRoot()->Capabilities, FolderCaps::Root);
        EXPECT_EQ(read.Urls().GetBookmarkCount(), 5);
        EXPECT_EQ(mine->Bookmarks.first()->Parent, mine);
        EXPECT_EQ(read.Trash().Folders.first()->Parent, &read.Trash());
        EXPECT_EQ(mine->Bookmarks.first()->Tags.Manager, &read.Tags());
        // The saved search with id 7 refers to a folder; after loading, that reference must be the
        // very folder object that is current.
        EXPECT_EQ(read.SavedSearches().FindSavedSearch(7)->Finder.Folder, read.CurrentFolder());
        EXPECT_EQ(read.Tags().NextId(), source.Tags().NextId());
        EXPECT_EQ(read.Highlights().NextId(), source.Highlights().NextId());
        // The next saved-search id is process-wide static state that other tests can raise, so
        // only a lower bound holds: having read id 7, it is at least 8.
        EXPECT_GE(CSavedSearchManager::NextSavedSearchId(), 8);
        // Level 0 still writes one zlib stream (stored blocks).
        const QByteArray file = ReadAll(path);
        // 0x78 is the first byte of a zlib header for deflate with a 32 KiB window; it must sit
        // right after the fixed-size file header even when nothing is compressed.
        EXPECT_EQ(quint8(file.at(BookmarkFile::HeaderSize)), 0x78);
    }
}

TEST_F(ModelFileTest, TextsUseUtf8ExceptKeywordAndDescription) {
    CBookmarkDocument doc;
    doc.NewFile();
    CBookmark* b = AddBookmark(doc.FirstRoot()->Folders.first(), QStringLiteral("\u00e9t\u00e9"),
                               QStringLiteral("u"));
    b->Keyword = QStringLiteral("\u00e9t\u00e9");
    // WriteArchive gives the uncompressed archive bytes, so the encoded texts can be searched for
    // directly.
    const QByteArray archive = doc.WriteArchive();
    // The name is written as UTF-8: each é is C3 A9, giving five bytes after a length byte of 5.
    EXPECT_TRUE(archive.contains(QByteArray("\x05\xc3\xa9t\xc3\xa9", 6)));
    // The keyword with the same text instead appears as 16-bit little-endian units, E9 00, t 00,
    // E9 00, after a prefix.
    EXPECT_TRUE(archive.contains(QByteArray("\xff\xfe\xff\x03\xe9\x00t\x00\xe9\x00", 10)));
}

TEST_F(ModelFileTest, ProtectedFileNeedsItsPassword) {
    CBookmarkDocument source;
    FillFullDocument(source);
    const QString path = Path(QStringLiteral("protected.tsb"));
    const QString password = QStringLiteral("p\u00e4ss");
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(path, &password, source, error, 5));
    const QByteArray bytes = ReadAll(path);
    // Bytes 9 to 24 of the header hold the first 16 characters of the password digest's text.
    EXPECT_EQ(bytes.mid(9, 16), CDigest::OfPassword(password).Text().left(16).toLatin1());
    // The encrypted body after the header is whole 8-byte Blowfish blocks.
    EXPECT_EQ((bytes.size() - BookmarkFile::HeaderSize) % 8, 0);

    CBookmarkDocument read;
    ASSERT_TRUE(LoadBookmarkFile(path, &password, read, error)) << error.toStdString();
    EXPECT_TRUE(read.IsProtected());
    EXPECT_EQ(ContentOf(read), ContentOf(source));
    EXPECT_EQ(read.MasterDigest(), CDigest::OfPassword(password));

    const QString wrong = QStringLiteral("pass");
    // A wrong password and no password at all must both fail, give a one-line error, fill nothing
    // in and leave the file as it was.
    for (const QString* attempt : {&wrong, static_cast<const QString*>(nullptr)}) {
        CBookmarkDocument failed;
        EXPECT_FALSE(LoadBookmarkFile(path, attempt, failed, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(u'\n'));
        EXPECT_TRUE(IsEmpty(failed));
    }
    EXPECT_EQ(ReadAll(path), bytes);
    // Saved again without a password, the file stays protected with the same key.
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, read, error));
    CBookmarkDocument again;
    EXPECT_TRUE(LoadBookmarkFile(path, &password, again, error));
}

TEST_F(ModelFileTest, CurrentFolderIsWrittenAtTheHeadAndReferredToInTheTree) {
    CBookmarkDocument doc;
    FillFullDocument(doc);
    const QByteArray archive = doc.WriteArchive();
    // Row 1: a new class tag for "CRodoRuveFolder" and the full record of the current folder.
    EXPECT_EQ(archive.left(6), QByteArray::fromHex("ffff03000f00"));
    EXPECT_EQ(archive.mid(6, 15), QByteArray("CRodoRuveFolder"));
    CBookmarkDocument read;
    read.ReadArchive(archive);
    // The folder recorded at the head and the one found in the tree must be one object, not two
    // copies; its single bookmark shows the full record arrived.
    EXPECT_EQ(read.CurrentFolder(), read.FirstRoot()->Folders.first()->Folders.first());
    EXPECT_EQ(read.CurrentFolder()->Bookmarks.size(), 1);
}

TEST_F(ModelFileTest, DeletedBookmarksAsCurrentFolder) {
    CBookmarkDocument doc;
    FillFullDocument(doc);
    // Makes the trash current, a folder that lies outside every root's tree, so the reference must
    // resolve to the document's own trash.
    doc.SetCurrentFolder(&doc.Trash());
    const QString path = Path(QStringLiteral("trash-current.tsb"));
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, doc, error));
    CBookmarkDocument read;
    ASSERT_TRUE(LoadBookmarkFile(path, nullptr, read, error)) << error.toStdString();
    EXPECT_EQ(read.CurrentFolder(), &read.Trash());
    ASSERT_EQ(read.Trash().Bookmarks.size(), 1);
    ASSERT_EQ(read.Trash().Folders.size(), 1);
    EXPECT_EQ(read.Trash().Bookmarks.first()->Parent, &read.Trash());
    EXPECT_EQ(read.Trash().Folders.first()->Parent, &read.Trash());
    // The index still counts five bookmarks, the trashed ones included, as for the full document
    // with its usual current folder.
    EXPECT_EQ(read.Urls().GetBookmarkCount(), 5);
    EXPECT_EQ(ContentOf(read), ContentOf(doc));
}

TEST_F(ModelFileTest, ArraysOf65535AndMoreElements) {
    CBookmarkDocument doc;
    doc.NewFile();
    CFolder* mine = doc.FirstRoot()->Folders.first();
    // 70000 is past 65535, the largest count 16 bits hold, so the writer must use the wider count;
    // the URLs repeat every 1000 bookmarks.
    for (int i = 0; i < 70000; ++i)
        AddBookmark(mine, QString::number(i), QStringLiteral("http://h/%1").arg(i % 1000));
    const QByteArray archive = doc.WriteArchive();
    // The count of the bookmark array: FF FF and the 32-bit count.
    EXPECT_TRUE(archive.contains(QByteArray::fromHex("ffff70110100")));
    CBookmarkDocument read;
    read.ReadArchive(archive);
    ASSERT_EQ(read.FirstRoot()->Folders.first()->Bookmarks.size(), 70000);
    EXPECT_EQ(read.FirstRoot()->Folders.first()->Bookmarks.last()->Name, QStringLiteral("69999"));
    EXPECT_EQ(read.Urls().GetBookmarkCount(), 70000);
    // GetBookmarkCount counts all 70000 bookmarks while GetCount gives 1000, one for each of the i
    // % 1000 URLs.
    EXPECT_EQ(read.Urls().GetCount(), 1000);
}

TEST_F(ModelFileTest, NewDocumentWrittenAndReadBack) {
    CBookmarkDocument doc;
    doc.NewFile();
    const QString path = Path(QStringLiteral("new.tsb"));
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, doc, error));
    const QByteArray bytes = ReadAll(path);
    // An unprotected file keeps the 16 digest bytes at offset 9 all zero.
    EXPECT_EQ(bytes.mid(9, 16), QByteArray(16, '\0'));
    CBookmarkDocument read;
    ASSERT_TRUE(LoadBookmarkFile(path, nullptr, read, error));
    ASSERT_EQ(read.Roots().size(), 1);
    EXPECT_EQ(read.FirstRoot()->Name, QStringLiteral("Bookmarks"));
    ASSERT_EQ(read.FirstRoot()->Folders.size(), 1);
    EXPECT_EQ(read.FirstRoot()->Folders.first()->Name, QStringLiteral("My Bookmarks"));
    EXPECT_EQ(read.CurrentFolder(), read.FirstRoot()->Folders.first());
    EXPECT_EQ(read.PreselectedFolder(), read.CurrentFolder());
    // A new file comes with 29 default tags and 12 default highlights; the full document used
    // elsewhere has 30 and 13.
    EXPECT_EQ(read.Tags().Count(), 29);
    EXPECT_EQ(read.Highlights().Count(), 12);
    EXPECT_EQ(read.LoadedContentVersion(), 17);
}

// ---------------------------------------------------------------------------------------------
// Old layouts

struct BookmarkVersionCase {
    // The bookmark class version written, then for each field whether that layout carries it or
    // what it reads back as after conversion from the source bookmark below.
    quint16 version;
    bool name;     // rows of the old or current layout at all
    qint32 rating; // after conversion
    // 1 where the layout has no tab count, the source's 3 from version 4.
    qint32 tabCount;
    // -1 where the layout has no browser, the source's 2 from version 6.
    qint32 browser;
    // Read back from the source's 0x1; version 8 alone gives 0x5.
    quint32 flags;
    bool security; // Security, UserName and the two byte arrays
    bool tags;
    bool checkDate;
    bool keyword;
    bool description;
};

TEST_F(ModelFileTest, BookmarkClassVersions0To11) {
    // The source's rating of 75 reads as 8 at versions 1 and 2; version 0 has no rows at all, so
    // every field keeps its default.
    const BookmarkVersionCase cases[] = {
        {0, false, 0, 1, -1, 0, false, false, false, false, false},
        {1, true, 8, 1, -1, 0x1, false, false, false, false, false},
        {2, true, 8, 1, -1, 0x1, true, false, false, false, false},
        {3, true, 75, 1, -1, 0x1, true, false, false, false, false},
        {4, true, 75, 3, -1, 0x1, true, false, false, false, false},
        {5, true, 75, 3, -1, 0x1, true, true, false, false, false},
        {6, true, 75, 3, 2, 0x1, true, true, false, false, false},
        {7, true, 75, 3, 2, 0x1, true, true, true, false, false},
        {8, true, 75, 3, 2, 0x5, true, true, true, false, false},
        {9, true, 75, 3, 2, 0x1, true, true, true, false, false},
        {10, true, 75, 3, 2, 0x1, true, true, true, true, false},
        {11, true, 75, 3, 2, 0x1, true, true, true, true, true},
    };
    CBookmarkDocument source;
    source.NewFile();
    CBookmark* b = AddBookmark(source.FirstRoot()->Folders.first(), QStringLiteral("Caf\u00e9"),
                               QStringLiteral("http://x/"));
    b->Rating = 75;
    b->TabCount = 3;
    b->Browser = 2;
    b->Flags = 0x1;
    b->Security = 0;
    b->UserName = QStringLiteral("me");
    b->PasswordData = QByteArray(8, 'p');
    b->Tags.Ids = {4, 5};
    b->CheckDate = COleDateTime(40000.5);
    b->Keyword = QStringLiteral("kw");
    b->Description = QStringLiteral("desc");
    b->Notes = QStringLiteral("notes");
    for (const BookmarkVersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        OldLayout layout;
        layout.Bookmark = c.version;
        CBookmarkDocument read;
        // OldArchive writes the source at content version 17 with the bookmark class at the given
        // version; none of the versions may throw when read.
        ASSERT_NO_THROW(read.ReadArchive(OldArchive(source, 17, layout)));
        ASSERT_EQ(read.FirstRoot()->Folders.first()->Bookmarks.size(), 1);
        const CBookmark* r = read.FirstRoot()->Folders.first()->Bookmarks.first();
        EXPECT_EQ(r->Name, c.name ? QStringLiteral("Caf\u00e9") : QString());
        EXPECT_EQ(r->Notes, c.name ? QStringLiteral("notes") : QString());
        EXPECT_EQ(r->Rating, c.rating);
        EXPECT_EQ(r->TabCount, c.tabCount);
        EXPECT_EQ(r->Browser, c.browser);
        EXPECT_EQ(r->Flags, c.flags);
        // Where the layout lacks the security fields, Security reads as 1, not the source's 0.
        EXPECT_EQ(r->Security, c.security ? 0 : 1);
        EXPECT_EQ(r->UserName, c.security ? QStringLiteral("me") : QString());
        EXPECT_EQ(r->PasswordData.size(), c.security ? 8 : 0);
        EXPECT_EQ(r->Tags.Ids, c.tags ? QList<qint32>({4, 5}) : QList<qint32>());
        EXPECT_EQ(r->CheckDate.GetValue(), c.checkDate ? 40000.5 : 0.0);
        EXPECT_EQ(r->Keyword, c.keyword ? QStringLiteral("kw") : QString());
        EXPECT_EQ(r->Description, c.description ? QStringLiteral("desc") : QString());
        // Every version still leaves exactly one bookmark in the URL index.
        EXPECT_EQ(read.Urls().GetBookmarkCount(), 1);
    }
}

TEST_F(ModelFileTest, FolderClassVersions1To3) {
    CBookmarkDocument source;
    source.NewFile();
    CFolder* mine = source.FirstRoot()->Folders.first();
    mine->SortAscending = false;
    mine->SortColumn = 3;
    mine->Comment = QStringLiteral("c");
    mine->Highlight = 4;
    AddBookmark(mine, QStringLiteral("b"), QStringLiteral("u"));
    for (quint16 version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        OldLayout layout;
        layout.Folder = version;
        CBookmarkDocument read;
        ASSERT_NO_THROW(read.ReadArchive(OldArchive(source, 17, layout)));
        const CFolder* f = read.FirstRoot()->Folders.first();
        EXPECT_EQ(f->Name, QStringLiteral("My Bookmarks"));
        EXPECT_EQ(f->Comment, QStringLiteral("c"));
        EXPECT_EQ(f->Highlight, 4);
        EXPECT_EQ(f->SortColumn, 3);
        // Version 1 reads SortAscending back as true although the source holds false; versions 2
        // and 3 keep false, and the other folder fields survive every version.
        EXPECT_EQ(f->SortAscending, version == 1);
        ASSERT_EQ(f->Bookmarks.size(), 1);
        EXPECT_EQ(f->Bookmarks.first()->Parent, f);
    }
}

TEST_F(ModelFileTest, ContentVersionsAndTheOldDeletedBookmarksLayout) {
    CBookmarkDocument source;
    FillFullDocument(source);
    for (qint32 version = 1; version <= 17; ++version) {
        SCOPED_TRACE(version);
        CBookmarkDocument read;
        ASSERT_NO_THROW(read.ReadArchive(OldArchive(source, version)));
        EXPECT_EQ(read.LoadedContentVersion(), version);
        // Each part appears from the content version that brought it: highlights from 2, the
        // master digest from 3, the trash from 4, tags from 8 and saved searches from 11; earlier
        // versions leave it empty.
        EXPECT_EQ(read.Highlights().Count(), version >= 2 ? 13 : 0);
        EXPECT_EQ(read.MasterDigest() == source.MasterDigest(), version >= 3);
        EXPECT_EQ(read.Trash().Bookmarks.size(), version >= 4 ? 1 : 0);
        EXPECT_EQ(read.Trash().Comment, version >= 4 ? QStringLiteral("trash comment") : QString());
        EXPECT_EQ(read.Tags().Count(), version >= 8 ? 30 : 0);
        EXPECT_EQ(read.SavedSearches().GetCount(), version >= 11 ? 1 : 0);
        // Below version 4 the trash is not read, and two of the five indexed bookmarks go with it.
        EXPECT_EQ(read.Urls().GetBookmarkCount(), version >= 4 ? 5 : 3);
    }
}

TEST_F(ModelFileTest, HeaderlessAndHeaderVersion3Files) {
    CBookmarkDocument source;
    FillFullDocument(source);
    // The same content version 12 archive is used both with no header at all and inside a header
    // of version 3.
    const QByteArray archive = OldArchive(source, 12);
    const struct {
        const char* name;
        QByteArray bytes;
        int headerVersion;
    } files[] = {{"headerless.tsb", archive, 0}, {"v3.tsb", HeaderVersion3File(archive), 3}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(WriteAll(Path(f.name), f.bytes));
        CBookmarkDocument read;
        QString error;
        ASSERT_TRUE(LoadBookmarkFile(Path(f.name), nullptr, read, error)) << error.toStdString();
        EXPECT_EQ(read.LoadedHeaderVersion(), f.headerVersion);
        // The headerless file takes its content version, 12, from the archive; the version 3
        // header reports 0.
        EXPECT_EQ(read.LoadedContentVersion(), f.headerVersion == 0 ? 12 : 0);
        EXPECT_EQ(read.Urls().GetBookmarkCount(), 5);
    }
}

TEST_F(ModelFileTest, Version1TagHighlightAndSavedSearchRecords) {
    CBookmarkDocument source;
    FillFullDocument(source);
    OldLayout layout;
    layout.Tag = 1;
    layout.Highlight = 1;
    layout.SavedSearch = 1;
    CBookmarkDocument read;
    ASSERT_NO_THROW(read.ReadArchive(OldArchive(source, 17, layout)));
    EXPECT_EQ(read.Tags().Count(), source.Tags().Count());
    // Tag ids are compared through a non-ASCII name, so the version 1 tag record must keep both
    // the text and the id.
    EXPECT_EQ(read.Tags().FindByName(QStringLiteral("\u00dcber"))->Id,
              source.Tags().FindByName(QStringLiteral("\u00dcber"))->Id);
    ASSERT_EQ(read.Highlights().Count(), 13);
    // Index 12 is the 13th highlight, the custom one after the 12 defaults.
    const CHighlightItem* custom = read.Highlights().At(12);
    EXPECT_EQ(custom->Name, QStringLiteral("Custom \u00c5"));
    EXPECT_EQ(custom->TextColor, 0x123456u);
    EXPECT_EQ(custom->FontFace, QStringLiteral("DejaVu Sans"));
    const CSavedSearchItem* s = read.SavedSearches().FindSavedSearch(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, QStringLiteral("Saved \u00f8"));
    EXPECT_EQ(s->Finder.Text, QStringLiteral("find \u00e9"));
    EXPECT_EQ(s->Finder.FindFlags, 0x30324D7u);
    EXPECT_EQ(s->Finder.Folder, read.CurrentFolder());
}

// ---------------------------------------------------------------------------------------------
// Damaged input

// Reads the bytes as a file: it either fails with the document empty or succeeds with a
// consistent document; the file is never changed.
void ExpectCleanRead(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(WriteAll(path, bytes));
    CBookmarkDocument doc;
    QString error;
    const bool ok = LoadBookmarkFile(path, nullptr, doc, error);
    if (ok) {
        // A damaged file may still load, as long as the result has at least one root.
        EXPECT_FALSE(doc.Roots().isEmpty());
    } else {
        EXPECT_TRUE(IsEmpty(doc));
        EXPECT_FALSE(error.isEmpty());
    }
    // Loading must never write to the file it reads.
    EXPECT_EQ(ReadAll(path), bytes);
}

// A full document without its tags and highlights, which keeps the archive small for the per-byte
// loops below; the caller owns it and wraps it in a unique_ptr.
CBookmarkDocument* SmallDocument() {
    auto* doc = new CBookmarkDocument;
    FillFullDocument(*doc);
    doc->Tags().Clear();
    doc->Highlights().Clear();
    return doc;
}

TEST_F(ModelFileTest, TruncatedAtEveryByte) {
    std::unique_ptr<CBookmarkDocument> doc(SmallDocument());
    const QString good = Path(QStringLiteral("good.tsb"));
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(good, nullptr, *doc, error, 9));
    const QByteArray file = ReadAll(good);
    const QByteArray archive = doc->WriteArchive();
    const QString path = Path(QStringLiteral("cut.tsb"));
    // Every prefix of the saved file, from empty to one byte short, is read as a file; the whole
    // file is not part of this loop.
    for (qsizetype n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        ExpectCleanRead(path, file.left(n));
    }
    // The archive itself cut short, as a headerless file: every cut fails.
    for (qsizetype n = 1; n < archive.size(); ++n) {
        SCOPED_TRACE(n);
        CBookmarkDocument read;
        EXPECT_THROW(read.ReadArchive(archive.left(n)), CArchiveException);
        EXPECT_TRUE(IsEmpty(read));
    }
}

TEST_F(ModelFileTest, FlippedBytes) {
    std::unique_ptr<CBookmarkDocument> doc(SmallDocument());
    const QByteArray archive = doc->WriteArchive();
    const QString path = Path(QStringLiteral("flipped.tsb"));
    for (qsizetype i = 0; i < archive.size(); ++i) {
        // Three masks per byte: the lowest bit, the highest bit and all eight bits.
        for (char mask : {char(0x01), char(0x80), char(0xFF)}) {
            SCOPED_TRACE(i);
            QByteArray damaged = archive;
            damaged[i] = char(damaged[i] ^ mask);
            CBookmarkDocument read;
            // Either outcome is allowed: a successful read must give a document with roots that
            // can be written again, a failed one an empty document.
            try {
                read.ReadArchive(damaged);
                EXPECT_FALSE(read.Roots().isEmpty());
                // Whatever was read can be written again.
                EXPECT_NO_THROW(read.WriteArchive());
            } catch (const CArchiveException&) {
                EXPECT_TRUE(IsEmpty(read));
            }
        }
    }
    // The compressed file with flipped bytes.
    QString error;
    const QString good = Path(QStringLiteral("good.tsb"));
    ASSERT_TRUE(SaveBookmarkFile(good, nullptr, *doc, error));
    const QByteArray file = ReadAll(good);
    for (qsizetype i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray damaged = file;
        // 0x5A flips four of the byte's bits at each offset in turn, header and compressed stream
        // alike.
        damaged[i] = char(damaged[i] ^ 0x5A);
        ExpectCleanRead(path, damaged);
    }
}

TEST_F(ModelFileTest, HugeLengthUnknownClassAndHighlightRecordVersion3Fail) {
    std::unique_ptr<CBookmarkDocument> doc(SmallDocument());
    const QByteArray archive = doc->WriteArchive();

    // The name of the first bookmark declares a length of 2^62 bytes.
    QByteArray huge = archive;
    const QByteArray name =
        ModelArchive::ToRecord(*doc->CurrentFolder()->Bookmarks.first()).Name.toUtf8();
    // The name's length is the single byte right before its UTF-8 bytes; at > 0 also proves the
    // name was found, since a miss gives -1.
    const qsizetype at = huge.indexOf(name) - 1;
    ASSERT_GT(at, 0);
    // That one byte becomes eight FF bytes and the 64-bit little-endian value 0x4000000000000000,
    // which is 2^62.
    huge.replace(at, 1,
                 QByteArray::fromHex("ffffffffffffffff") + QByteArray::fromHex("0000000000000040"));

    QByteArray unknown = archive;
    // Changing the class tag's text makes the archive name a class the reader does not know.
    unknown.replace("CRodoRuveItem", "CRodoRuveXtem");

    // SmallDocument cleared the highlights, so the defaults are loaded again to give the layout
    // records to write at version 3, which the reader must refuse.
    doc->Highlights().LoadDefaults();
    OldLayout layout;
    layout.HighlightRecord = 3;
    const QByteArray highlight3 = OldArchive(*doc, 17, layout);

    QByteArray noRoot = archive;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"huge length", huge}, {"unknown class", unknown}, {"highlight 3", highlight3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBookmarkDocument read;
        // Each case must fail twice: as a bare archive and wrapped by BuildFile into a file at
        // level 1, each time leaving the document empty and the file unchanged.
        EXPECT_THROW(read.ReadArchive(c.bytes), CArchiveException);
        EXPECT_TRUE(IsEmpty(read));
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".tsb"));
        const QByteArray file = BookmarkFile::BuildFile(c.bytes, 1);
        ASSERT_TRUE(WriteAll(path, file));
        QString error;
        EXPECT_FALSE(LoadBookmarkFile(path, nullptr, read, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(IsEmpty(read));
        EXPECT_EQ(ReadAll(path), file);
    }
}

TEST_F(ModelFileTest, ForeignAndEmptyFilesFail) {
    // The cases: no bytes, plain text, a header of version 5 with only zeros after it, a file
    // whose byte 29 is set to 18 so that it claims a version this reader does not take, and an
    // archive named as having no roots.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello, this is not a bookmark file\n")},
        {"header 5", QByteArray("QMVTE:KD\x05", 9) + QByteArray(40, '\0')},
        {"newer",
         BookmarkFile::BuildFile(QByteArray(4, '\0'), 1, nullptr, {}).replace(29, 1, "\x12")},
        {"no roots", BookmarkFile::BuildFile(
                         QByteArray::fromHex("0000110000000000000000000000000000000000000000"), 1)},
    };
    // Each case is written under its own name, loaded, refused with a message, and left on disk
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteAll(path, c.bytes));
        CBookmarkDocument read;
        QString error;
        EXPECT_FALSE(LoadBookmarkFile(path, nullptr, read, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(IsEmpty(read));
        EXPECT_EQ(ReadAll(path), c.bytes);
    }
    CBookmarkDocument read;
    QString error;
    // A missing file fails as well, and the failed load does not create it.
    EXPECT_FALSE(LoadBookmarkFile(Path(QStringLiteral("missing.tsb")), nullptr, read, error));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing.tsb"))));
}

} // namespace
