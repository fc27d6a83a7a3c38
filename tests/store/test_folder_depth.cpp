// How deep folders may be nested: a bookmark file is never written deeper than its reader
// reads (such a file could not be opened again), and the levels are counted the same way
// everywhere.
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A chain of folders below "My Bookmarks" (level 2), a bookmark in the deepest.
void Nest(CBookmarkDocument& doc, int below) {
    CFolder* f = doc.CurrentFolder();
    for (int i = 0; i < below; ++i) {
        auto* sub = new CFolder(QString::number(i));
        f->AddFolder(sub);
        f = sub;
    }
    f->AddBookmark(new CBookmark(QStringLiteral("http://deep/"), QStringLiteral("deep")));
}

TEST(FolderDepth, LevelsAreCountedFromTheTop) {
    CBookmarkDocument doc;
    doc.NewFile();
    Nest(doc, 3);
    EXPECT_EQ(FolderDepth::LevelOf(*doc.FirstRoot()), 1);
    EXPECT_EQ(FolderDepth::LevelOf(*doc.CurrentFolder()), 2);
    EXPECT_EQ(FolderDepth::Below(*doc.FirstRoot()), 5);
}

TEST(FolderDepth, AFileIsNeverWrittenDeeperThanItsReaderReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.tsb"));
    for (const int levels : {FolderDepth::MaxWritten, FolderDepth::MaxWritten + 1, 600, 1000}) {
        SCOPED_TRACE(levels);
        QFile::remove(path);
        CBookmarkDocument doc;
        doc.NewFile();
        Nest(doc, levels - 2);
        QString error;
        const bool written = doc.WriteFile(path, 1, error);
        if (levels <= FolderDepth::MaxWritten) {
            ASSERT_TRUE(written) << error.toStdString();
            CBookmarkDocument read;
            EXPECT_TRUE(read.ReadFile(path, nullptr, nullptr, error)) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, QStringLiteral("folders are nested %1 levels deep; a bookmark file "
                                        "holds at most %2")
                             .arg(levels)
                             .arg(FolderDepth::MaxWritten));
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
